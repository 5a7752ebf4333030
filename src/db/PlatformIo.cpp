#include "PlatformIo.h"

#include <QDir>
#include <QFile>
#include <algorithm>
#include <cctype>
#include <memory>
#include <mutex>
#include <thread>

#ifdef _WIN32
#include <condition_variable>
#include <winsock2.h>
#include <ws2tcpip.h>
#else
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace platform {

#ifdef _WIN32
// libpq takes the system's ANSI code page, the one that QString::fromLocal8Bit reads.
const char* displayEncoding() { return "auto"; }
#else
// Qt reads 8-bit text as UTF-8 under every Unix locale, while libpq's "auto" follows the
// locale and would take SQL_ASCII (no conversion at all) under C or POSIX.
const char* displayEncoding() { return "UTF8"; }
#endif

namespace {

using std::chrono::steady_clock;

int millisecondsUntil(steady_clock::time_point deadline)
{
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - steady_clock::now()).count();
    return int(std::min<long long>(left, 60 * 60 * 1000));
}

// The stop switch the current thread's waits watch, if any.
thread_local const StopSwitch* watched = nullptr;

} // namespace

StopSwitch::Watch::Watch(const StopSwitch& stop) { watched = &stop; }

StopSwitch::Watch::~Watch() { watched = nullptr; }

bool StopSwitch::raised() const { return m_raised.load(); }

#ifdef _WIN32

int catchStopRequests() { return -1; }
void releaseStopRequests() {}

StopSwitch::StopSwitch() = default;
StopSwitch::~StopSwitch() = default;
void StopSwitch::raise() { m_raised = true; }

namespace {

// A watched stop switch is looked at this often: Winsock cannot wait for it and a socket together.
int sliceOf(int left)
{
    return watched ? std::min(left, 50) : left;
}

} // namespace

Wait waitSocket(int socket, bool forWrite, steady_clock::time_point deadline)
{
    if (socket < 0)
        return Wait::Failed;
    for (;;) {
        if (watched && watched->raised())
            return Wait::Stopped;
        const int left = millisecondsUntil(deadline);
        if (left <= 0)
            return Wait::TimedOut;
        WSAPOLLFD fd{SOCKET(socket), SHORT(forWrite ? POLLWRNORM : POLLRDNORM), 0};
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
        if (watched && watched->raised())
            return Wait::Stopped;
        ::Sleep(DWORD(sliceOf(left)));
    }
    return Wait::TimedOut;
}

namespace {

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
        std::unique_lock<std::mutex> lock(mutex);
        for (;;) {
            if (watched && watched->raised())
                return Wait::Stopped;
            const auto until = watched ? std::min(deadline, steady_clock::now() + std::chrono::milliseconds(50)) : deadline;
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

} // namespace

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

// Polls the socket (none: -1) together with the stop pipe until the deadline.
Wait waitFor(int socket, short events, steady_clock::time_point deadline)
{
    for (;;) {
        const int left = millisecondsUntil(deadline);
        if (left <= 0)
            return Wait::TimedOut;
        pollfd fds[] = {{stopPipe[0], POLLIN, 0}, {watched ? watched->descriptor() : -1, POLLIN, 0}, {socket, events, 0}};
        const int n = ::poll(fds, 3, left);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return Wait::Failed;
        if (fds[0].revents != 0 || fds[1].revents != 0)
            return Wait::Stopped;
        if (n > 0)
            return Wait::Ready; // errors and hang-ups too: libpq reports them when it reads
    }
}

} // namespace

int catchStopRequests()
{
    if (stopPipe[0] >= 0)
        return stopPipe[0];
    if (::pipe(stopPipe) != 0)
        return stopPipe[0] = stopPipe[1] = -1;
    for (int fd : stopPipe)
        ::fcntl(fd, F_SETFD, FD_CLOEXEC);
    ::fcntl(stopPipe[1], F_SETFL, O_NONBLOCK);
    handleStopSignals(onStopSignal);
    return stopPipe[0];
}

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
    if (m_raised.exchange(true) || m_pipe[1] < 0)
        return;
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = ::write(m_pipe[1], &byte, 1);
}

void releaseStopRequests()
{
    if (stopPipe[0] < 0)
        return;
    handleStopSignals(SIG_DFL);
    ::close(stopPipe[0]);
    ::close(stopPipe[1]);
    stopPipe[0] = stopPipe[1] = -1;
}

Wait waitSocket(int socket, bool forWrite, steady_clock::time_point deadline)
{
    if (socket < 0)
        return Wait::Failed;
    return waitFor(socket, short(forWrite ? POLLOUT : POLLIN), deadline);
}

Wait waitUntil(steady_clock::time_point deadline) { return waitFor(-1, 0, deadline); }

namespace {

struct Resolver {};

bool isSocketFolder(const std::string& host) { return !host.empty() && host[0] == '/'; }

// What a lookup's thread hands over; owned by whichever of the two ends last. Its thread
// writes to a pipe when done, so that the wait can watch the stop pipe as well.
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
        const char byte = 1;
        [[maybe_unused]] const ssize_t written = ::write(done[1], &byte, 1);
    }
    Wait wait(steady_clock::time_point deadline, const SocketWait& waitRead) { return waitRead(done[0], false, deadline); }

    std::mutex mutex;
    int done[2] = {-1, -1};
    HostAddresses found;
};

} // namespace

#endif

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
    std::thread([pending, resolve, name] { pending->finish(resolve(name)); }).detach();
    const Wait outcome = pending->wait(deadline, wait);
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

#ifdef _WIN32

bool appendPrivate(const QString& folder, const QString& fileName, const QByteArray& bytes)
{
    // The user's temporary folder is the user's own on Windows.
    if (!QDir().mkpath(folder))
        return false;
    QFile file(QDir(folder).filePath(fileName));
    return file.open(QIODevice::Append) && file.write(bytes) == bytes.size();
}

FileOwner fileOwner(const QString&)
{
    return FileOwner::CurrentUser; // the permissions of the user's own folders keep others out
}

#else

namespace {

// Closes a descriptor when it goes out of scope; a copy would close it twice.
struct Fd {
    explicit Fd(int descriptor) : fd(descriptor) {}
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    ~Fd()
    {
        if (fd >= 0)
            ::close(fd);
    }

    const int fd;
};

// A real directory (not a link to one), owned by us and closed to others' writing.
bool privateFolder(int dirFd)
{
    struct stat st {};
    return ::fstat(dirFd, &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::geteuid()
        && (st.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

} // namespace

bool appendPrivate(const QString& folder, const QString& fileName, const QByteArray& bytes)
{
    const QByteArray dir = QFile::encodeName(folder);
    if (::mkdir(dir.constData(), 0700) != 0 && errno != EEXIST)
        return false;
    // The folder is checked and used through one descriptor, so it cannot be swapped between.
    const Fd folderFd{::open(dir.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC)};
    if (folderFd.fd < 0 || !privateFolder(folderFd.fd))
        return false;
    const Fd file{::openat(folderFd.fd, QFile::encodeName(fileName).constData(),
                           O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600)};
    struct stat st {};
    if (file.fd < 0 || ::fstat(file.fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid())
        return false;
    // A file of ours that others may read, from an older run or another program, is closed to them.
    if ((st.st_mode & 0077) != 0 && ::fchmod(file.fd, 0600) != 0)
        return false;
    const char* data = bytes.constData();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t n = ::write(file.fd, data, size_t(left));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        data += n;
        left -= n;
    }
    return true;
}

FileOwner fileOwner(const QString& path)
{
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return FileOwner::Other;
    if (st.st_uid == ::geteuid())
        return FileOwner::CurrentUser;
    return st.st_uid == 0 ? FileOwner::Administrator : FileOwner::Other;
}

#endif

} // namespace platform
