// A scroll bar that repaints after a value change only the parts whose look has changed.
#pragma once

#include <QScrollBar>
#include <QStyle>

class QuietScrollBar : public QScrollBar {
    Q_OBJECT
public:
    explicit QuietScrollBar(Qt::Orientation orientation, QWidget* parent = nullptr);

protected:
    void sliderChange(SliderChange change) override;
    void paintEvent(QPaintEvent* event) override;

private:
    // What a style draws from the value: the handle, and whether an end is reached (some
    // styles grey out the arrow there).
    struct Look {
        QRect handle;
        bool atMinimum = false;
        bool atMaximum = false;
    };
    Look look() const;
    QRect partRect(QStyle::SubControl part) const;

    Look m_painted;
};
