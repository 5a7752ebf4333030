#include "PlatformIo.h"

#include <QDir>
#include <QFile>

#ifdef _WIN32
#include <winsock2.h>
#else
#include <cerrno>
#include <fcntl.h>
#include <poll.h>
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

Wait waitSocket(int socket, bool forWrite, std::chrono::steady_clock::time_point deadline)
{
    if (socket < 0)
        return Wait::Failed;
    for (;;) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            return Wait::TimedOut;
#ifdef _WIN32
        WSAPOLLFD fd{SOCKET(socket), SHORT(forWrite ? POLLWRNORM : POLLRDNORM), 0};
        int n = WSAPoll(&fd, 1, int(left.count()));
        if (n < 0)
            return Wait::Failed;
#else
        pollfd fd{socket, short(forWrite ? POLLOUT : POLLIN), 0};
        int n = ::poll(&fd, 1, int(left.count()));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return Wait::Failed;
#endif
        if (n > 0)
            return Wait::Ready; // errors and hang-ups too: libpq reports them when it reads
    }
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

bool ownedByCurrentUser(const QString&)
{
    return true; // the permissions of the user's own folders keep others out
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

bool ownedByCurrentUser(const QString& path)
{
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 && st.st_uid == ::geteuid();
}

#endif

} // namespace platform
