// Ends the event loop normally when the session ends or the process is asked to stop.
#pragma once

#include <QObject>

class QSocketNotifier;

// SIGTERM, SIGHUP and SIGINT quit the loop like a logoff, so the window is destroyed in
// order and the program exits 0; a wait for the server that they cut short raises
// StopRequested on its way back to the loop. Only one may exist.
class TerminationSignals : public QObject {
    Q_OBJECT
public:
    explicit TerminationSignals(QObject* parent = nullptr);
    ~TerminationSignals() override;

private:
    QSocketNotifier* m_notifier = nullptr;
};
