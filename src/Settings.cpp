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

// QSettings reads an unquoted value with commas as a list.
QString textOf(const QVariant& value)
{
    if (value.typeId() == QMetaType::QStringList)
        return value.toStringList().join(u',');
    return value.toString();
}

SettingsError settingsError(const QString& text)
{
    return SettingsError(local8Bit(text));
}

} // namespace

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
    result.HostName = local8Bit(textOf(ini.value(QStringLiteral("HostName"))));
    if (ini.contains(QStringLiteral("Port"))) {
        const QString port = textOf(ini.value(QStringLiteral("Port"))).trimmed();
        bool ok = false;
        const int value = port.toInt(&ok);
        if (!ok || value < 1 || value > 65535)
            throw settingsError(QStringLiteral("Invalid Port \"%1\" in %2: expected a number from 1 to 65535")
                                    .arg(port, filePath));
        result.Port = value;
    }
    if (ini.contains(QStringLiteral("Database")))
        result.Database = local8Bit(textOf(ini.value(QStringLiteral("Database"))));
    if (ini.contains(QStringLiteral("User")))
        result.User = local8Bit(textOf(ini.value(QStringLiteral("User"))));

    const QString password = textOf(ini.value(QStringLiteral("Password")));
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
