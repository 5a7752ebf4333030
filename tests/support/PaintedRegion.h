// The region a widget paints while it is watched.
#pragma once

#include <QEvent>
#include <QPaintEvent>
#include <QPointer>
#include <QRegion>
#include <QWidget>

// Unites the regions of the widget's paint events, so an area painted twice counts once. The
// QPointer turns null if the widget is destroyed first, and the destructor then leaves it alone.
class PaintedRegion : public QObject {
public:
    explicit PaintedRegion(QWidget& widget) : m_widget(&widget) { widget.installEventFilter(this); }
    ~PaintedRegion() override
    {
        if (m_widget)
            m_widget->removeEventFilter(this);
    }
    QRegion region;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            region += static_cast<QPaintEvent*>(event)->region();
        // The event goes on to the widget, which still paints.
        return false;
    }

private:
    QPointer<QWidget> m_widget;
};
