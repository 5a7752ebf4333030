// The connection check's log file: lines only ever appended. A log that cannot be written
// is said once on standard error and otherwise ignored.
#pragma once

#include <QString>
#include <string>

class Clock;

class ConnectionLog {
public:
    // `folder` is created private to the user when missing; `fileName` lies inside it.
    ConnectionLog(QString folder, QString fileName);

    // The folder for a program file: its name with ".TMP" for its extension, in the
    // user's temporary folder.
    static QString defaultFolder(const QString& programFilePath);

    QString filePath() const;
    void write(const Clock& clock, const std::string& queryName, const std::string& message) const;

private:
    QString m_folder;
    QString m_fileName;
    mutable bool m_failureSaid = false;
};
