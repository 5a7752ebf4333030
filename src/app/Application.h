// The application object; its event dispatch is the last edge an error can reach.
#pragma once

#include <QApplication>

class ErrorBoxes;

class Application : public QApplication {
    Q_OBJECT
public:
    Application(int& argc, char** argv);

    // Where errors that escape every other edge are shown.
    void setErrorBoxes(ErrorBoxes* boxes) { m_boxes = boxes; }

    bool notify(QObject* receiver, QEvent* event) override;

private:
    ErrorBoxes* m_boxes = nullptr;
};
