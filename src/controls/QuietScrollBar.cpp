#include "controls/QuietScrollBar.h"

#include <QStyleOptionSlider>

QuietScrollBar::QuietScrollBar(Qt::Orientation orientation, QWidget* parent) : QScrollBar(orientation, parent) {}

QRect QuietScrollBar::partRect(QStyle::SubControl part) const
{
    QStyleOptionSlider option;
    initStyleOption(&option);
    return style()->subControlRect(QStyle::CC_ScrollBar, &option, part, this);
}

QuietScrollBar::Look QuietScrollBar::look() const
{
    return {partRect(QStyle::SC_ScrollBarSlider), value() == minimum(), value() == maximum()};
}

void QuietScrollBar::sliderChange(SliderChange change)
{
    // A long list scrolled by a row moves the handle by less than a pixel: Qt would repaint
    // the whole bar, and the window below it where the bar is not opaque, to show the same.
    const Look now = look();
    if (change != SliderValueChange || now.handle != m_painted.handle) {
        QScrollBar::sliderChange(change);
        return;
    }
    if (now.atMinimum != m_painted.atMinimum)
        update(partRect(QStyle::SC_ScrollBarSubLine));
    if (now.atMaximum != m_painted.atMaximum)
        update(partRect(QStyle::SC_ScrollBarAddLine));
}

void QuietScrollBar::paintEvent(QPaintEvent* event)
{
    m_painted = look();
    QScrollBar::paintEvent(event);
}
