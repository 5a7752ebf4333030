/*
 * Turns a drag of the bar into new heights for the page's top control. A press records where the
 * pointer and the height started and installs an application-wide event filter. Moves and the
 * release compute heights from those two values; the release or Esc ends the drag and removes the
 * filter.
 */
#include "controls/TSplitter.h"

#include "controls/Metrics.h"
#include "controls/TTabSheet.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>

TSplitter::TSplitter(TTabSheet* page) : QWidget(page), m_page(page)
{
    resize(width(), metrics::scaled(2));
    setCursor(Qt::SplitVCursor);
}

// Measured from the press, not the last move, so clamping adds no drift. Pressed at 500 with
// height 200, a pointer at 450 gives 150.
int TSplitter::heightFor(int globalY) const
{
    const int low = metrics::scaled(minListHeight);
    // On a short page the upper limit would fall below the lower one, which qBound does not allow.
    const int high = qMax(low, m_page->height() - metrics::scaled(paneReserve));
    return qBound(low, m_startHeight + globalY - m_startY, high);
}

void TSplitter::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    m_dragging = true;
    m_startY = event->globalPosition().toPoint().y();
    m_startHeight = m_page->topHeight();
    // Esc cancels wherever the keyboard focus is.
    QCoreApplication::instance()->installEventFilter(this);
}

void TSplitter::mouseMoveEvent(QMouseEvent* event)
{
    if (m_dragging)
        m_page->setTopHeight(heightFor(event->globalPosition().toPoint().y()));
}

void TSplitter::mouseReleaseEvent(QMouseEvent* event)
{
    if (!m_dragging || event->button() != Qt::LeftButton)
        return;
    const int height = heightFor(event->globalPosition().toPoint().y());
    // Released at the smallest height: the list closes; dragging down opens it again.
    m_page->setTopHeight(height <= metrics::scaled(minListHeight) ? 0 : height);
    endDrag();
}

bool TSplitter::eventFilter(QObject* watched, QEvent* event)
{
    if (m_dragging && event->type() == QEvent::KeyPress
        && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
        // A box that opened during the drag took the mouse: its Esc is its own.
        const bool forBox = QApplication::activeModalWidget() != nullptr;
        if (!forBox)
            m_page->setTopHeight(m_startHeight);
        endDrag();
        return !forBox;
    }
    return QWidget::eventFilter(watched, event);
}

void TSplitter::endDrag()
{
    m_dragging = false;
    QCoreApplication::instance()->removeEventFilter(this);
}
