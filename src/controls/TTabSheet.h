// A page that stacks a list at the top, a splitter below it, and a pane filling the rest.
#pragma once

#include <QWidget>

class TTabSheet : public QWidget {
    Q_OBJECT
public:
    explicit TTabSheet(QWidget* parent = nullptr);

    // `top` keeps `topHeight` and spans the width; `client` gets what is left. No layout
    // minimum: a page shorter than the list cuts the list off and leaves the pane no height.
    void setControls(QWidget* top, QWidget* splitter, QWidget* client, int topHeight);

    int topHeight() const { return m_topHeight; }
    void setTopHeight(int height);

    // A one-line bar along the bottom, below the pane, while it is shown; the pane (and the
    // list, on a short page) give up its height.
    void setBottom(QWidget* bottom);
    void showBottom(bool shown);

protected:
    bool event(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void arrange();

    QWidget* m_top = nullptr;
    QWidget* m_splitter = nullptr;
    QWidget* m_client = nullptr;
    QWidget* m_bottom = nullptr;
    int m_topHeight = 0;
};
