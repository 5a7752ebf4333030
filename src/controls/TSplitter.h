// A thin bar under a list: dragging it sets the list's height.
#pragma once

#include <QWidget>

class TTabSheet;

class TSplitter : public QWidget {
    Q_OBJECT
public:
    explicit TSplitter(TTabSheet* page);

    // The list's height stays within these while dragging (pixels at 96 dpi).
    static constexpr int minListHeight = 30;
    static constexpr int paneReserve = 32; // below the list: this splitter and 30 px of pane

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    int heightFor(int globalY) const;
    void endDrag();

    TTabSheet* m_page;
    bool m_dragging = false;
    int m_startY = 0;
    int m_startHeight = 0;
};
