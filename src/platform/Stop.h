// Requests to stop: the program's, from the operating system, and a worker thread's own.
#pragma once

#include <atomic>

namespace platform {

// Requests to stop the program: SIGTERM, SIGINT and SIGHUP on Unix. Once one has come,
// every wait of Waits.h ends at once with Wait::Stopped, for the rest of the run, so that no
// connect, ping or pause holds the program. Returns a descriptor that becomes readable
// then, or -1 where there is none (Windows ends the event loop itself at the session's end).
int catchStopRequests();
// Back to the default handling of those signals; waits are no longer stopped.
void releaseStopRequests();
// The descriptor catchStopRequests returned while it holds, else -1.
int stopRequestDescriptor();

// A stop request for one worker thread: raised from any thread, it ends the waits of the
// thread that watches it with Wait::Stopped, as a stop request of the program does.
class StopSwitch {
public:
    StopSwitch();
    ~StopSwitch();
    StopSwitch(const StopSwitch&) = delete;
    StopSwitch& operator=(const StopSwitch&) = delete;

    void raise();
    bool raised() const;

    // The calling thread's waits watch `stop` while this lives.
    class Watch {
    public:
        explicit Watch(const StopSwitch& stop);
        ~Watch();
        Watch(const Watch&) = delete;
        Watch& operator=(const Watch&) = delete;
    };

    // The switch the calling thread's waits watch, if any.
    static const StopSwitch* watched();

    // Unix: a descriptor that becomes readable once raised; -1 elsewhere.
    int descriptor() const { return m_pipe[0]; }

private:
    std::atomic<bool> m_raised{false};
    int m_pipe[2] = {-1, -1};
};

} // namespace platform
