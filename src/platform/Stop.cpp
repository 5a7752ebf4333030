/*
 * Turns stop requests into something that a blocked wait can notice. A signal to the program
 * writes a byte to one shared pipe; a StopSwitch sets its flag and, on Unix, writes to a pipe of
 * its own. A thread chooses the switch its waits watch by holding a Watch, which sets a
 * thread-local pointer. On Windows there is no descriptor, and waits look at the flag instead.
 */
#include "platform/Stop.h"

#ifndef _WIN32
#include <csignal>
#include <fcntl.h>
#include <unistd.h>
#endif

namespace platform {

namespace {

thread_local const StopSwitch* watchedSwitch = nullptr;

} // namespace

StopSwitch::Watch::Watch(const StopSwitch& stop) { watchedSwitch = &stop; }

// The pointer goes back to null, not to an earlier switch, so a thread should hold one Watch at a
// time.
StopSwitch::Watch::~Watch() { watchedSwitch = nullptr; }

const StopSwitch* StopSwitch::watched() { return watchedSwitch; }

bool StopSwitch::raised() const { return m_raised.load(); }

#ifdef _WIN32

int catchStopRequests() { return -1; }
void releaseStopRequests() {}
int stopRequestDescriptor() { return -1; }

StopSwitch::StopSwitch() = default;
StopSwitch::~StopSwitch() = default;
void StopSwitch::raise() { m_raised = true; }

#else

namespace {

// A signal handler may only write to a pipe. Nothing reads it empty: once written, it
// stays readable and so stops every later wait.
int stopPipe[2] = {-1, -1};
const int stopSignals[] = {SIGTERM, SIGHUP, SIGINT};

extern "C" void onStopSignal(int)
{
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = ::write(stopPipe[1], &byte, 1);
}

void handleStopSignals(void (*handler)(int))
{
    struct sigaction action = {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int signal : stopSignals)
        ::sigaction(signal, &action, nullptr);
}

} // namespace

int catchStopRequests()
{
    if (stopPipe[0] >= 0)
        return stopPipe[0];
    if (::pipe(stopPipe) != 0)
        return stopPipe[0] = stopPipe[1] = -1;
    // The write end is made non-blocking as well, so that the signal handler cannot hang on a full
    // pipe.
    for (int fd : stopPipe)
        ::fcntl(fd, F_SETFD, FD_CLOEXEC);
    ::fcntl(stopPipe[1], F_SETFL, O_NONBLOCK);
    // The handlers come last, since they write to the pipe as soon as a signal arrives.
    handleStopSignals(onStopSignal);
    return stopPipe[0];
}

void releaseStopRequests()
{
    if (stopPipe[0] < 0)
        return;
    // Default handling returns before the pipe is closed, so that no later signal makes the
    // handler write to a closed descriptor.
    handleStopSignals(SIG_DFL);
    ::close(stopPipe[0]);
    ::close(stopPipe[1]);
    stopPipe[0] = stopPipe[1] = -1;
}

int stopRequestDescriptor() { return stopPipe[0]; }

StopSwitch::StopSwitch()
{
    if (::pipe(m_pipe) != 0) {
        m_pipe[0] = m_pipe[1] = -1;
        return;
    }
    for (int fd : m_pipe)
        ::fcntl(fd, F_SETFD, FD_CLOEXEC);
}

StopSwitch::~StopSwitch()
{
    for (int fd : m_pipe)
        if (fd >= 0)
            ::close(fd);
}

void StopSwitch::raise()
{
    // The flag is set before the byte is written, so a thread woken by the pipe finds raised()
    // true. Only the first call gets past the exchange, so the pipe holds one byte at most.
    if (m_raised.exchange(true) || m_pipe[1] < 0)
        return;
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = ::write(m_pipe[1], &byte, 1);
}

#endif

} // namespace platform
