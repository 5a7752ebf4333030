#include "platform/PrivateFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#ifndef _WIN32
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace platform {

QString defaultPasswordFile()
{
#ifdef _WIN32
    return qEnvironmentVariable("APPDATA") + QStringLiteral("/postgresql/pgpass.conf");
#else
    return QDir::homePath() + QStringLiteral("/.pgpass");
#endif
}

PrivateFileWriter::PrivateFileWriter(const QString& path, bool makeFolder)
{
    if (makeFolder && !makePrivateFolder(QFileInfo(path).absolutePath())) {
        m_error = QStringLiteral("a mappa nem hozható létre");
        return;
    }
    m_file = std::make_unique<QSaveFile>(path);
    if (!m_file->open(QIODevice::WriteOnly) || !m_file->setPermissions(QFile::ReadOwner | QFile::WriteOwner)) {
        m_error = m_file->errorString();
        m_file.reset();
    }
}

// A file left uncommitted goes with its writer.
PrivateFileWriter::~PrivateFileWriter() = default;

bool PrivateFileWriter::write(QByteArrayView bytes)
{
    if (!m_file)
        return false;
    if (m_file->write(bytes.data(), bytes.size()) == bytes.size())
        return true;
    m_error = m_file->errorString();
    m_file.reset();
    return false;
}

bool PrivateFileWriter::commit(QString& error)
{
    if (m_file && m_file->commit())
        return true;
    error = m_file ? m_file->errorString() : m_error;
    m_file.reset();
    return false;
}

namespace {

bool writeWhole(const QString& path, const QByteArray& bytes, QString& error, bool makeFolder)
{
    PrivateFileWriter file(path, makeFolder);
    file.write(bytes);
    return file.commit(error);
}

} // namespace

bool writePrivate(const QString& path, const QByteArray& bytes, QString& error)
{
    return writeWhole(path, bytes, error, false);
}

bool makePrivateFolder(const QString& folder)
{
    return QDir().mkpath(folder) && QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

bool writePrivateInFolder(const QString& path, const QByteArray& bytes, QString& error)
{
    return writeWhole(path, bytes, error, true);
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
