// The settings file, an INI file: the program's only configuration.
#pragma once

#include <QSet>
#include <QString>
#include <QStringList>
#include <memory>
#include <stdexcept>
#include <string>

class QSettings;
class TZConnection;

// Settings that cannot be used; the start fails with this message.
class SettingsError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// $VEROLITA_CONFIG, else verolita/verolita.ini in the user's configuration folder.
QString settingsFilePath();

// One settings file, read once; each section's reader takes its keys from it. Keys are
// case-sensitive; the keys no reader asked about are the file's unknown ones.
class SettingsFile {
public:
    // A missing file stands for no settings, unless VEROLITA_CONFIG names it. Raises
    // SettingsError for a file that cannot be read as settings: a dangling link, a folder,
    // an unreadable file, bytes that are not UTF-8 text, or what Qt's INI reader rejects.
    explicit SettingsFile(const QString& path);
    ~SettingsFile();
    SettingsFile(const SettingsFile&) = delete;
    SettingsFile& operator=(const SettingsFile&) = delete;

    const QString& path() const { return m_path; }
    // Whether there was a file to read.
    bool exists() const { return m_ini != nullptr; }

    bool contains(const QString& section, const QString& key) const;
    // The value as written (an unquoted value with commas is one text); raises for a NUL in it.
    QString text(const QString& section, const QString& key) const;
    // A whole number from min to max; raises otherwise.
    int number(const QString& section, const QString& key, int min, int max) const;
    SettingsError invalid(const QString& key, const QString& value, const QString& expected) const;

    // "Section/Key" of each key that no reader asked about.
    QStringList unknownKeys() const;
    // Says on standard error, in one line, which keys are ignored, if any.
    void warnOfUnknownKeys() const;

private:
    QString m_path;
    std::unique_ptr<QSettings> m_ini; // none without a file
    mutable QSet<QString> m_asked;
};

struct ConnectionSettings {
    std::string HostName; // empty: libpq's default
    int Port = 5432;
    std::string Database = "Varholm_Data";
    std::string User = "VarholmUser";
    std::string Password; // empty: libpq looks in the user's password file
    int ConnectTimeout = 15; // seconds a connect may wait for the server
    // A link that dies while a statement waits is found in about 10 + 3 × 3 seconds.
    int KeepalivesIdle = 10;     // seconds; 0: libpq's own
    int KeepalivesInterval = 3;  // seconds; 0: libpq's own
    int KeepalivesCount = 3;     // 0: libpq's own
    int TcpUserTimeout = 0;      // milliseconds, above the ping's limit; 0: libpq's own

    void applyTo(TZConnection& connection) const;
};

// Section [Connection]; a missing key gives the default. Raises SettingsError for a value out
// of its range, for a file that someone other than the user or the administrator owns or
// may change, and for a password in a file that is not the user's own and private.
ConnectionSettings loadSettings(const SettingsFile& file);
ConnectionSettings loadSettings(const QString& filePath);
