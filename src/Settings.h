// The connection settings, read from an INI file: the program's only configuration.
#pragma once

#include <QString>
#include <stdexcept>
#include <string>

class TZConnection;

// Settings that cannot be used; the start fails with this message.
class SettingsError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct ConnectionSettings {
    std::string HostName; // empty: libpq's default
    int Port = 5432;
    std::string Database = "Varholm_Data";
    std::string User = "VarholmUser";
    std::string Password; // empty: libpq looks in the user's password file

    void applyTo(TZConnection& connection) const;
};

// $VEROLITA_CONFIG, else verolita/verolita.ini in the user's configuration folder.
QString settingsFilePath();

// Section [Connection]; a missing file or key gives the default. Raises SettingsError for
// an unreadable file, a bad port, or a password in a file that others may read.
ConnectionSettings loadSettings(const QString& filePath);

// For the sections' readers: a value as written (QSettings reads an unquoted value with commas as
// a list), the error for a value that cannot be used, and a whole number from min to max.
QString settingsText(const QVariant& value);
SettingsError invalidSetting(const QString& key, const QString& value, const QString& filePath,
                             const QString& expected);
int settingsNumber(const QString& key, const QString& text, const QString& filePath, int min, int max);
