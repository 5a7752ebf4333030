#include "controls/TTabSheet.h"

#include <QEvent>

TTabSheet::TTabSheet(QWidget* parent) : QWidget(parent) {}

void TTabSheet::setControls(QWidget* top, QWidget* splitter, QWidget* client, int topHeight)
{
    m_top = top;
    m_splitter = splitter;
    m_client = client;
    m_topHeight = topHeight;
    arrange();
}

void TTabSheet::setTopHeight(int height)
{
    m_topHeight = qMax(0, height);
    arrange();
}

void TTabSheet::setBottom(QWidget* bottom)
{
    m_bottom = bottom;
    m_bottom->hide();
    arrange();
}

void TTabSheet::showBottom(bool shown)
{
    m_bottom->setVisible(shown);
    arrange();
}

bool TTabSheet::event(QEvent* event)
{
    // A child without a layout of ours asks for room this way, e.g. a bar that took a second line.
    if (event->type() == QEvent::LayoutRequest)
        arrange();
    return QWidget::event(event);
}

void TTabSheet::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    arrange();
}

void TTabSheet::arrange()
{
    if (!m_top)
        return;
    const int w = width();
    const int bottomHeight = m_bottom && !m_bottom->isHidden() ? qMin(height(), m_bottom->sizeHint().height()) : 0;
    if (bottomHeight > 0)
        m_bottom->setGeometry(0, height() - bottomHeight, w, bottomHeight);
    const int above = height() - bottomHeight;
    // Without the bar a short page cuts the list off; the bar itself always stays in sight.
    m_top->setGeometry(0, 0, w, bottomHeight > 0 ? qMin(m_topHeight, above) : m_topHeight);
    m_top->setVisible(m_topHeight > 0 && above > 0);
    const int splitterHeight = m_splitter->height();
    m_splitter->setGeometry(0, m_topHeight, w, splitterHeight);
    const int clientTop = m_topHeight + splitterHeight;
    const int clientHeight = qMax(0, above - clientTop);
    m_client->setGeometry(0, clientTop, w, clientHeight);
    m_client->setVisible(clientHeight > 0);
}
