/*
 * Resolves host names on a detached thread, so that the caller's wait can end before the resolver
 * does. lookUpHost shares a PendingLookup between the two threads: the lookup's stores its answer
 * through finish(), while the caller stays in wait() until that, the deadline or a stop request.
 * On Windows the hand-over is a condition variable; elsewhere it is a pipe, which the given
 * SocketWait watches as it would a socket. resolveHost is the blocking lookup itself, and
 * needsNoLookup tells which hosts can do without one.
 */
#include "platform/HostLookup.h"

#include <memory>
#include <mutex>
#include <thread>

#ifdef _WIN32
#include "platform/Stop.h"

#include <algorithm>
#include <cctype>
#include <condition_variable>
#include <winsock2.h>
#include <ws2tcpip.h>
#else
#include <fcntl.h>
#include <netdb.h>
#include <sys/socket.h>
#include <unistd.h>
#endif

namespace platform {

using std::chrono::steady_clock;

namespace {

#ifdef _WIN32

// Winsock's resolver works only between these two calls, which libpq makes only while it connects.
struct Resolver {
    Resolver()
    {
        WSADATA data;
        ::WSAStartup(MAKEWORD(2, 2), &data);
    }
    ~Resolver() { ::WSACleanup(); }
};

bool isSocketFolder(const std::string& host)
{
    auto separator = [](char c) { return c == '/' || c == '\\'; };
    // "/run" and "\run" pass by their first character, "C:/run" by its letter, colon and
    // separator; "C:run" does not pass.
    return !host.empty()
        && (separator(host[0])
            || (host.size() > 2 && std::isalpha((unsigned char)host[0]) && host[1] == ':' && separator(host[2])));
}

// What a lookup's thread hands over; owned by whichever of the two ends last.
struct PendingLookup {
    bool open() { return true; }
    void finish(HostAddresses answer)
    {
        {
            const std::lock_guard<std::mutex> lock(mutex);
            found = std::move(answer);
            done = true;
        }
        finished.notify_one();
    }
    Wait wait(steady_clock::time_point deadline, const SocketWait&)
    {
        // The watched switch is thread-local, so it has to be read here, on the waiting thread.
        const StopSwitch* watched = StopSwitch::watched();
        std::unique_lock<std::mutex> lock(mutex);
        for (;;) {
            if (watched && watched->raised())
                return Wait::Stopped;
            // Raising a switch does not notify this condition variable, so a watched wait wakes at
            // least every 50 ms to look: with 120 ms left, after about 50, 100 and 120 ms. Without
            // a switch it sleeps through to the deadline.
            const auto until = watched ? std::min(deadline, steady_clock::now() + std::chrono::milliseconds(50)) : deadline;
            // The predicate is tested before sleeping too, so an answer that came before the wait
            // began is not missed.
            if (finished.wait_until(lock, until, [this] { return done; }))
                return Wait::Ready;
            if (steady_clock::now() >= deadline)
                return Wait::TimedOut;
        }
    }

    std::mutex mutex;
    std::condition_variable finished;
    bool done = false;
    HostAddresses found;
};

#else

struct Resolver {};

bool isSocketFolder(const std::string& host) { return !host.empty() && host[0] == '/'; }

// What a lookup's thread hands over; owned by whichever of the two ends last. Its thread
// writes to a pipe when done, so that the wait can watch the stop requests as well.
struct PendingLookup {
    ~PendingLookup()
    {
        for (int fd : done)
            if (fd >= 0)
                ::close(fd);
    }
    bool open()
    {
        if (::pipe(done) != 0)
            return false;
        for (int fd : done)
            ::fcntl(fd, F_SETFD, FD_CLOEXEC);
        return true;
    }
    void finish(HostAddresses answer)
    {
        {
            const std::lock_guard<std::mutex> lock(mutex);
            found = std::move(answer);
        }
        // The answer is stored before the byte is written, so a readable pipe means that `found`
        // is complete. The read end stays open as long as this object lives, so a lookup given up
        // on can still write without raising SIGPIPE.
        const char byte = 1;
        [[maybe_unused]] const ssize_t written = ::write(done[1], &byte, 1);
    }
    Wait wait(steady_clock::time_point deadline, const SocketWait& waitRead) { return waitRead(done[0], false, deadline); }

    std::mutex mutex;
    int done[2] = {-1, -1};
    HostAddresses found;
};

#endif

} // namespace

HostAddresses resolveHost(const std::string& name)
{
    [[maybe_unused]] const Resolver resolver;
    addrinfo hints{}; // what libpq asks for
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* list = nullptr;
    const int failed = ::getaddrinfo(name.c_str(), nullptr, &hints, &list);
    HostAddresses found;
    for (const addrinfo* a = failed ? nullptr : list; a; a = a->ai_next) {
        char text[NI_MAXHOST];
        if (::getnameinfo(a->ai_addr, socklen_t(a->ai_addrlen), text, sizeof text, nullptr, 0, NI_NUMERICHOST) == 0)
            found.addresses.emplace_back(text);
    }
    if (list)
        ::freeaddrinfo(list);
    // An error is given only when there is no address; an address without a numeric form is merely
    // left out.
    if (found.addresses.empty())
        found.error = ::gai_strerror(failed);
    return found;
}

Wait lookUpHost(const HostResolver& resolve, const std::string& name, steady_clock::time_point deadline,
                HostAddresses& found, const SocketWait& wait)
{
    auto pending = std::make_shared<PendingLookup>();
    if (!pending->open())
        return Wait::Failed;
    // The thread holds its own share of `pending` and its own copies of `resolve` and `name`,
    // since it may outlive this call and the caller's references.
    std::thread([pending, resolve, name] { pending->finish(resolve(name)); }).detach();
    const Wait outcome = pending->wait(deadline, wait);
    // On any other outcome `found` is left untouched, as the thread may still be working on its
    // answer.
    if (outcome == Wait::Ready) {
        const std::lock_guard<std::mutex> lock(pending->mutex);
        found = std::move(pending->found);
    }
    return outcome;
}

bool needsNoLookup(const std::string& host)
{
    if (isSocketFolder(host))
        return true;
    [[maybe_unused]] const Resolver resolver;
    addrinfo hints{};
    hints.ai_flags = AI_NUMERICHOST;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* list = nullptr;
    const bool numeric = ::getaddrinfo(host.c_str(), nullptr, &hints, &list) == 0;
    if (list)
        ::freeaddrinfo(list);
    return numeric;
}

} // namespace platform
