#include "app/TerminationSignals.h"

#include "platform/Stop.h"

#include <QApplication>
#include <QSocketNotifier>

TerminationSignals::TerminationSignals(QObject* parent) : QObject(parent)
{
    const int stop = platform::catchStopRequests();
    if (stop < 0)
        return; // Windows ends the loop itself when the session ends.
    m_notifier = new QSocketNotifier(stop, QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, [this] {
        // The request stays pending for the waits of the database layer; heard once is enough here.
        m_notifier->setEnabled(false);
        // Closing every window also ends a box's own loop, which quit() alone would leave
        // running while the main loop has not started yet (the fatal-error box).
        QApplication::closeAllWindows();
        QCoreApplication::quit();
    });
}

TerminationSignals::~TerminationSignals()
{
    delete m_notifier;
    platform::releaseStopRequests();
}
