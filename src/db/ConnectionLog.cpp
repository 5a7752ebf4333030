/*
 * Appends time-stamped lines about the connection check to a file in a private folder. A failed
 * append is reported once through qWarning and does not reach the caller.
 */
#include "db/ConnectionLog.h"

#include "db/Clock.h"
#include "platform/PrivateFiles.h"

#include <QDir>
#include <QFileInfo>

ConnectionLog::ConnectionLog(QString folder, QString fileName)
    : m_folder(std::move(folder)), m_fileName(std::move(fileName))
{
}

QString ConnectionLog::defaultFolder(const QString& programFilePath)
{
    QFileInfo program(programFilePath);
    QString name = program.fileName();
    // Only the last extension goes: "a.b.exe" becomes "a.b.TMP". A dot at position 0 is kept,
    // since cutting there would leave no name.
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    if (dot > 0)
        name.truncate(dot);
    QString temp = QDir::tempPath();
    if (!QFileInfo(temp).isDir())
        temp = QDir::rootPath();
    return QDir(temp).filePath(name + QStringLiteral(".TMP"));
}

QString ConnectionLog::filePath() const { return QDir(m_folder).filePath(m_fileName); }

void ConnectionLog::write(const Clock& clock, const std::string& queryName, const std::string& message) const
{
    QByteArray line = clock.localNow().toString(QStringLiteral("yyyy.MM.dd HH:mm:ss")).toLatin1();
    line += " --- " + QByteArray::fromStdString(queryName) + ": TZQuery : " + QByteArray::fromStdString(message) + "\r\n";
    // A log that cannot be written is no reason to fail.
    if (!platform::appendPrivate(m_folder, m_fileName, line) && !m_failureSaid) {
        // Set before the warning and never cleared, so later failures of this object stay silent;
        // being mutable, it can change in a const write.
        m_failureSaid = true;
        qWarning("Cannot write the connection-check log %s: it is kept only in a folder of the user's own that "
                 "no one else can write to",
                 qPrintable(QDir::toNativeSeparators(filePath())));
    }
}
