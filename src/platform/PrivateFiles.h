// Files kept from other users' eyes, and whose a file is.
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <memory>

class QSaveFile;

namespace platform {

// Appends to `fileName` inside `folder`, creating the folder (private to the user) and
// the file (readable by the user only) as needed, and making an existing file of the
// user's private. Refuses a folder that another user owns or can write to, and any
// symbolic link. Returns false on any failure.
bool appendPrivate(const QString& folder, const QString& fileName, const QByteArray& bytes);

// Makes `folder` (and any missing above it) and makes it private to the user.
bool makePrivateFolder(const QString& folder);
// Replaces the file with `bytes` at once (written beside it, then renamed over it), readable
// by the user only. `error` says why not on failure.
bool writePrivate(const QString& path, const QByteArray& bytes, QString& error);
// The same, first making the file's folder (and any missing above it), and making the folder
// private to the user.
bool writePrivateInFolder(const QString& path, const QByteArray& bytes, QString& error);

// A file written a part at a time beside the one it replaces, which stays as it was until
// commit() puts the new one in its place at once, readable by the user only. Dropped
// uncommitted, it leaves nothing behind.
class PrivateFileWriter {
public:
    // With `makeFolder`, the file's folder (and any missing above it) is made first, and made
    // private to the user.
    PrivateFileWriter(const QString& path, bool makeFolder);
    ~PrivateFileWriter();
    PrivateFileWriter(const PrivateFileWriter&) = delete;
    PrivateFileWriter& operator=(const PrivateFileWriter&) = delete;

    // False once a write has failed; the later ones are left out.
    bool write(QByteArrayView bytes);
    // `error` says why not on failure.
    bool commit(QString& error);

private:
    std::unique_ptr<QSaveFile> m_file;
    QString m_error;
};

// Where libpq looks for passwords when PGPASSFILE does not say.
QString defaultPasswordFile();

// Who owns the file (a link's target): the user running the program, the system's
// administrator (root), or anyone else.
enum class FileOwner { CurrentUser, Administrator, Other };
FileOwner fileOwner(const QString& path);

} // namespace platform
