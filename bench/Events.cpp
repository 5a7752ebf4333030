#include "Events.h"

#include <QAbstractEventDispatcher>

void drainEvents()
{
    QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance();
    // A timer that kept firing at once would hold the loop for ever: no path measured has one.
    for (int turns = 0; turns < 100000 && dispatcher->processEvents(QEventLoop::AllEvents); ++turns) {
    }
}
