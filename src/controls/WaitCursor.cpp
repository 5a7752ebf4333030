/*
 * Pushes and pops Qt's override cursor, so calls must pair up.
 */
#include "controls/WaitCursor.h"

#include <QApplication>

void WaitCursor::show()
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
}

void WaitCursor::restore()
{
    QApplication::restoreOverrideCursor();
}
