// The few operating-system calls the database layer needs, kept in one place.
#pragma once

#include <QByteArray>
#include <QString>
#include <atomic>
#include <chrono>
#include <functional>
#include <string>
#include <vector>

namespace platform {

enum class Wait { Ready, TimedOut, Failed, Stopped };

// Requests to stop the program: SIGTERM, SIGINT and SIGHUP on Unix. Once one has come,
// every wait below ends at once with Wait::Stopped, for the rest of the run, so that no
// connect, ping or pause holds the program. Returns a descriptor that becomes readable
// then, or -1 where there is none (Windows ends the event loop itself at the session's end).
int catchStopRequests();
// Back to the default handling of those signals; waits are no longer stopped.
void releaseStopRequests();

// A stop request for one worker thread: raised from any thread, it ends the waits below of
// the thread that watches it with Wait::Stopped, as a stop request of the program does.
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

    // Unix: a descriptor that becomes readable once raised; -1 elsewhere.
    int descriptor() const { return m_pipe[0]; }

private:
    std::atomic<bool> m_raised{false};
    int m_pipe[2] = {-1, -1};
};

// The encoding in which the display reads 8-bit text, as libpq's client_encoding names it.
const char* displayEncoding();

// Waits until the socket can be read (or written), or until the deadline.
Wait waitSocket(int socket, bool forWrite, std::chrono::steady_clock::time_point deadline);
// A wait like waitSocket; the window's may keep the window answering meanwhile.
using SocketWait = std::function<Wait(int socket, bool forWrite, std::chrono::steady_clock::time_point deadline)>;
// Waits until the deadline: TimedOut, or Stopped.
Wait waitUntil(std::chrono::steady_clock::time_point deadline);

// The numeric addresses of a host name for a TCP connection, in the resolver's order, or the
// resolver's own words for why there are none.
struct HostAddresses {
    std::vector<std::string> addresses;
    std::string error;
};
// Looks a name up as libpq does, blocking for as long as the resolver takes.
HostAddresses resolveHost(const std::string& name);
using HostResolver = std::function<HostAddresses(const std::string& name)>;
// Runs `resolve` on a thread of its own and waits for it with `wait` (on Unix; Windows waits
// as waitSocket does) until the deadline or a stop request. A lookup given up on finishes by
// itself. Ready: `found` holds its answer.
Wait lookUpHost(const HostResolver& resolve, const std::string& name,
                std::chrono::steady_clock::time_point deadline, HostAddresses& found,
                const SocketWait& wait = waitSocket);
// Whether libpq takes `host` as it stands, without asking a resolver: a numeric address or
// the folder of a Unix-domain socket.
bool needsNoLookup(const std::string& host);

// Appends to `fileName` inside `folder`, creating the folder (private to the user) and
// the file (readable by the user only) as needed, and making an existing file of the
// user's private. Refuses a folder that another user owns or can write to, and any
// symbolic link. Returns false on any failure.
bool appendPrivate(const QString& folder, const QString& fileName, const QByteArray& bytes);

// Who owns the file (a link's target): the user running the program, the system's
// administrator (root), or anyone else.
enum class FileOwner { CurrentUser, Administrator, Other };
FileOwner fileOwner(const QString& path);

} // namespace platform
