/*
 * Waits for a socket or for a deadline, and gives up with Wait::Stopped when a stop request comes.
 * On Unix one poll covers the socket, the program's stop pipe and the pipe of the thread's watched
 * switch, so a request wakes it directly. On Windows the wait is cut into slices, with the
 * switch's flag checked between them. Either way the time left is worked out anew in each round.
 */
#include "platform/Waits.h"

#include "platform/Stop.h"

#include <algorithm>

#ifdef _WIN32
#include <winsock2.h>
#else
#include <cerrno>
#include <poll.h>
#endif

namespace platform {

using std::chrono::steady_clock;

namespace {

int millisecondsUntil(steady_clock::time_point deadline)
{
    // Rounding up keeps a wait from ending early: 0.3 ms left counts as 1, not as 0, which the
    // callers take for a passed deadline.
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - steady_clock::now()).count();
    // The cap of one hour keeps the count within an int; the callers loop, so a longer wait simply
    // takes more rounds.
    return int(std::min<long long>(left, 60 * 60 * 1000));
}

} // namespace

#ifdef _WIN32

namespace {

// A watched stop switch is looked at this often: Winsock cannot wait for it and a socket together.
int sliceOf(int left)
{
    return StopSwitch::watched() ? std::min(left, 50) : left;
}

bool stopped()
{
    const StopSwitch* watched = StopSwitch::watched();
    return watched && watched->raised();
}

} // namespace

Wait waitSocket(int socket, bool forWrite, steady_clock::time_point deadline)
{
    if (socket < 0)
        return Wait::Failed;
    for (;;) {
        if (stopped())
            return Wait::Stopped;
        const int left = millisecondsUntil(deadline);
        if (left <= 0)
            return Wait::TimedOut;
        WSAPOLLFD fd{SOCKET(socket), SHORT(forWrite ? POLLWRNORM : POLLRDNORM), 0};
        // Zero means only that this slice ran out, so the loop checks the switch and the deadline
        // again.
        const int n = WSAPoll(&fd, 1, sliceOf(left));
        if (n < 0)
            return Wait::Failed;
        if (n > 0)
            return Wait::Ready;
    }
}

Wait waitUntil(steady_clock::time_point deadline)
{
    for (int left = millisecondsUntil(deadline); left > 0; left = millisecondsUntil(deadline)) {
        if (stopped())
            return Wait::Stopped;
        ::Sleep(DWORD(sliceOf(left)));
    }
    return Wait::TimedOut;
}

#else

namespace {

// Polls the socket (none: -1) together with the stop requests until the deadline.
Wait waitFor(int socket, short events, steady_clock::time_point deadline)
{
    const StopSwitch* watched = StopSwitch::watched();
    for (;;) {
        const int left = millisecondsUntil(deadline);
        // Checked before polling, so a wait begun after its deadline times out even if the socket
        // is ready.
        if (left <= 0)
            return Wait::TimedOut;
        // poll skips negative descriptors, so an entry with nothing to watch can stay in the array
        // and the indexes below hold.
        pollfd fds[] = {{stopRequestDescriptor(), POLLIN, 0}, {watched ? watched->descriptor() : -1, POLLIN, 0},
                        {socket, events, 0}};
        const int n = ::poll(fds, 3, left);
        // A signal interrupts poll even under SA_RESTART; the next round then sees the byte its
        // handler wrote.
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return Wait::Failed;
        // Tested before the socket, so a stop request wins when both are ready.
        if (fds[0].revents != 0 || fds[1].revents != 0)
            return Wait::Stopped;
        if (n > 0)
            return Wait::Ready; // errors and hang-ups too: libpq reports them when it reads
    }
}

} // namespace

Wait waitSocket(int socket, bool forWrite, steady_clock::time_point deadline)
{
    if (socket < 0)
        return Wait::Failed;
    return waitFor(socket, short(forWrite ? POLLOUT : POLLIN), deadline);
}

Wait waitUntil(steady_clock::time_point deadline) { return waitFor(-1, 0, deadline); }

#endif

} // namespace platform
