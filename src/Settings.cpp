#include "Settings.h"

#include "TZConnection.h"

#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>
#include <QtGlobal>

namespace {

std::string local8Bit(const QString& text)
{
    return text.toLocal8Bit().toStdString();
}

SettingsError settingsError(const QString& text)
{
    return SettingsError(local8Bit(text));
}

} // namespace

QString settingsText(const QVariant& value)
{
    if (value.typeId() == QMetaType::QStringList)
        return value.toStringList().join(u',');
    return value.toString();
}

SettingsError invalidSetting(const QString& key, const QString& value, const QString& filePath,
                             const QString& expected)
{
    return settingsError(QStringLiteral("Invalid %1 \"%2\" in %3: expected %4").arg(key, value, filePath, expected));
}

int settingsNumber(const QString& key, const QString& text, const QString& filePath, int min, int max)
{
    bool ok = false;
    const int value = text.toInt(&ok);
    if (!ok || value < min || value > max)
        throw invalidSetting(key, text, filePath, QStringLiteral("a number from %1 to %2").arg(min).arg(max));
    return value;
}

void ConnectionSettings::applyTo(TZConnection& connection) const
{
    connection.HostName = HostName;
    connection.Port = Port;
    connection.Database = Database;
    connection.User = User;
    connection.Password = Password;
}

QString settingsFilePath()
{
    const QString fromEnvironment = qEnvironmentVariable("VEROLITA_CONFIG");
    if (!fromEnvironment.isEmpty())
        return fromEnvironment;
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
           + QStringLiteral("/verolita/verolita.ini");
}

ConnectionSettings loadSettings(const QString& filePath)
{
    ConnectionSettings result;
    const QFileInfo file(filePath);
    if (!file.exists())
        return result;
    if (!file.isFile() || !file.isReadable())
        throw settingsError(QStringLiteral("Cannot read the settings file %1").arg(filePath));

    QSettings ini(filePath, QSettings::IniFormat);
    if (ini.status() != QSettings::NoError)
        throw settingsError(QStringLiteral("Cannot read the settings file %1").arg(filePath));

    ini.beginGroup(QStringLiteral("Connection"));
    result.HostName = local8Bit(settingsText(ini.value(QStringLiteral("HostName"))));
    if (ini.contains(QStringLiteral("Port")))
        result.Port = settingsNumber(QStringLiteral("Port"), settingsText(ini.value(QStringLiteral("Port"))).trimmed(),
                                     filePath, 1, 65535);
    if (ini.contains(QStringLiteral("Database")))
        result.Database = local8Bit(settingsText(ini.value(QStringLiteral("Database"))));
    if (ini.contains(QStringLiteral("User")))
        result.User = local8Bit(settingsText(ini.value(QStringLiteral("User"))));

    const QString password = settingsText(ini.value(QStringLiteral("Password")));
    if (!password.isEmpty()) {
        // A password is kept only in a file that no one else can read.
        if (file.permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther))
            throw settingsError(QStringLiteral("The settings file %1 holds a Password but can be read by other "
                                               "users; make it private (chmod 600) or use the password file "
                                               "~/.pgpass instead")
                                    .arg(filePath));
        result.Password = local8Bit(password);
    }
    return result;
}
