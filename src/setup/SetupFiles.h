// What the connection dialog writes: the settings file's [Connection] keys, and the password
// in libpq's own password file.
#pragma once

#include <QByteArray>
#include <QString>

struct ConnectionEntry {
    QString host; // empty: the local server through its socket
    int port = 5432;
    QString database;
    QString user;
    QString password; // empty: the password file is left as it is
};

// The settings file's text with [Connection]'s HostName, Port, Database and User set to the
// entry's, and its Password gone when the entry has one (the password file holds it); every
// other line as it was.
QByteArray withConnectionKeys(const QByteArray& ini, const ConnectionEntry& entry);

// $PGPASSFILE, else libpq's default: ~/.pgpass (%APPDATA%\postgresql\pgpass.conf on Windows).
QString passwordFilePath();
// The password file's text with the entry's line, in place of one for the same host, port,
// database and user.
QByteArray withPasswordLine(const QByteArray& pgpass, const ConnectionEntry& entry);

// Writes the settings file (its folder made private when new), then the password, each file
// replaced at once and readable by the user only. `error` says what failed.
bool saveConnection(const QString& settingsPath, const ConnectionEntry& entry, QString& error);
