/*
 * Writes verolita.ini into the given folder, from raw text or key by key through QSettings, then
 * sets its mode and returns its path. Raw text replaces a file already there, while QSettings
 * keeps keys it does not set.
 */
#include "SettingsFiles.h"

#include "settings/Settings.h"

#include <QFile>
#include <QSettings>

QString writeSettingsFile(const QTemporaryDir& dir, const QByteArray& text, QFileDevice::Permissions permissions)
{
    const QString path = dir.filePath("verolita.ini");
    QFile file(path);
    file.open(QIODevice::WriteOnly | QIODevice::Truncate);
    file.write(text);
    file.close();
    // Set after the writing, so even a mode without write permission can be asked for.
    QFile::setPermissions(path, permissions);
    return path;
}

QString writeSettingsFile(const QTemporaryDir& dir, const ConnectionSettings& s)
{
    const QString path = dir.filePath("verolita.ini");
    {
        // QSettings writes the file at the latest in its destructor, so this scope must end before
        // the mode is set.
        QSettings ini(path, QSettings::IniFormat);
        ini.beginGroup("Connection");
        ini.setValue("HostName", QString::fromStdString(s.HostName));
        ini.setValue("Port", s.Port);
        ini.setValue("Database", QString::fromStdString(s.Database));
        ini.setValue("User", QString::fromStdString(s.User));
        ini.setValue("Password", QString::fromStdString(s.Password));
        ini.setValue("ConnectTimeout", s.ConnectTimeout);
        ini.setValue("KeepalivesIdle", s.KeepalivesIdle);
        ini.setValue("KeepalivesInterval", s.KeepalivesInterval);
        ini.setValue("KeepalivesCount", s.KeepalivesCount);
        ini.setValue("TcpUserTimeout", s.TcpUserTimeout);
    }
    QFile::setPermissions(path, ownerOnly);
    return path;
}
