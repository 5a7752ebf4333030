/*
 * Reads an INI file into connection settings and turns an unusable file or value into a
 * SettingsError. A SettingsFile checks the file once when constructed, then answers lookups and
 * remembers each name asked for, found or not. loadSettings takes the Connection section through
 * those lookups. Unknown keys are simply those not asked for yet, so that report makes sense only
 * after every section has been read through the same object.
 */
#include "Settings.h"

#include "PlatformIo.h"
#include "TZConnection.h"

#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>
#include <QStringDecoder>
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

bool isUtf8(const QByteArray& bytes)
{
    // Stateless: the bytes are one whole text, with no sequence carried over to a later call.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    // decode() is lazy: the conversion to QString does the work, so hasError() means something
    // only after this line.
    const QString ignored = decoder.decode(bytes);
    return !decoder.hasError();
}

// A password is kept only in a file of the user's own that no one else can read or change.
void requirePrivate(const QString& path)
{
    // The first problem found is the one reported: mode 0640 "can be read", 0620 "can be changed",
    // 0600 passes.
    const QFileInfo file(path);
    QString problem;
    if (!platform::ownedByCurrentUser(path))
        problem = QStringLiteral("belongs to another user");
    else if (file.permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther))
        problem = QStringLiteral("can be read by other users");
    else if (file.permissions() & (QFileDevice::WriteGroup | QFileDevice::WriteOther))
        problem = QStringLiteral("can be changed by other users");
    else
        return;
    throw settingsError(QStringLiteral("The settings file %1 holds a Password but %2; it must be your own and "
                                       "private (chmod 600), or keep the password in the password file ~/.pgpass "
                                       "instead")
                            .arg(path, problem));
}

} // namespace

QString settingsFilePath()
{
    // A variable set to an empty string counts as unset.
    const QString fromEnvironment = qEnvironmentVariable("VEROLITA_CONFIG");
    if (!fromEnvironment.isEmpty())
        return fromEnvironment;
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
           + QStringLiteral("/verolita/verolita.ini");
}

SettingsFile::SettingsFile(const QString& path) : m_path(path)
{
    const QFileInfo file(path);
    // exists() follows links, so without this test a dangling link would pass for an absent file
    // and silently give the defaults.
    if (file.isSymLink() && !file.exists())
        throw settingsError(QStringLiteral("The settings file %1 is a link to %2, which does not exist")
                                .arg(path, file.symLinkTarget()));
    if (!file.exists()) {
        // A file the user named must exist; at the default path its absence is normal and leaves
        // m_ini null, so every lookup finds nothing.
        if (path == qEnvironmentVariable("VEROLITA_CONFIG"))
            throw settingsError(QStringLiteral("The settings file %1 named by VEROLITA_CONFIG does not exist").arg(path));
        return;
    }
    QFile bytes(path);
    // isFile() turns away a directory; opening the file proves it can be read.
    if (!file.isFile() || !bytes.open(QIODevice::ReadOnly))
        throw settingsError(QStringLiteral("Cannot read the settings file %1").arg(path));
    // Qt reads the file as UTF-8 and would turn other bytes into replacement characters.
    if (!isUtf8(bytes.readAll()))
        throw settingsError(QStringLiteral("The settings file %1 is not UTF-8 text").arg(path));

    m_ini = std::make_unique<QSettings>(path, QSettings::IniFormat);
    if (m_ini->status() == QSettings::FormatError)
        throw settingsError(QStringLiteral("The settings file %1 is not a valid INI file").arg(path));
    if (m_ini->status() != QSettings::NoError)
        throw settingsError(QStringLiteral("Cannot read the settings file %1").arg(path));
}

// Defined here because the unique_ptr needs the complete QSettings type to delete it.
SettingsFile::~SettingsFile() = default;

bool SettingsFile::contains(const QString& section, const QString& key) const
{
    const QString name = section + u'/' + key;
    // Noted before the lookup, even when the key is absent; unknownKeys() relies on it.
    m_asked.insert(name);
    return m_ini && m_ini->contains(name);
}

QString SettingsFile::text(const QString& section, const QString& key) const
{
    if (!contains(section, key))
        return {};
    // QSettings reads an unquoted value with commas as a list.
    const QVariant value = m_ini->value(section + u'/' + key);
    // For example, an unquoted a,b arrives as the list "a", "b" and is joined back to "a,b".
    const QString text = value.typeId() == QMetaType::QStringList ? value.toStringList().join(u',') : value.toString();
    // A NUL would end the value early once it is used as a C string.
    if (text.contains(QChar(0)))
        throw settingsError(QStringLiteral("The value of %1 in %2 holds a NUL character").arg(key, m_path));
    return text;
}

int SettingsFile::number(const QString& section, const QString& key, int min, int max) const
{
    const QString value = text(section, key).trimmed();
    bool ok = false;
    const int result = value.toInt(&ok);
    // A key present but empty fails here too, as toInt() rejects empty text; 70000 parses but
    // exceeds a port's 65535.
    if (!ok || result < min || result > max)
        throw invalid(key, value, QStringLiteral("a number from %1 to %2").arg(min).arg(max));
    return result;
}

// Only builds the error; the caller throws it.
SettingsError SettingsFile::invalid(const QString& key, const QString& value, const QString& expected) const
{
    return settingsError(QStringLiteral("Invalid %1 \"%2\" in %3: expected %4").arg(key, value, m_path, expected));
}

QStringList SettingsFile::unknownKeys() const
{
    QStringList unknown;
    if (m_ini) {
        for (const QString& key : m_ini->allKeys()) {
            // allKeys() gives full "section/key" names, the same form contains() stores.
            if (!m_asked.contains(key))
                unknown << key;
        }
    }
    return unknown;
}

void SettingsFile::warnOfUnknownKeys() const
{
    // Only a warning: a misspelt key does not stop the start.
    const QStringList unknown = unknownKeys();
    if (!unknown.isEmpty())
        qWarning("Unknown settings in %s, ignored: %s", qPrintable(m_path), qPrintable(unknown.join(QStringLiteral(", "))));
}

void ConnectionSettings::applyTo(TZConnection& connection) const
{
    connection.HostName = HostName;
    connection.Port = Port;
    connection.Database = Database;
    connection.User = User;
    connection.Password = Password;
    connection.ConnectTimeout = std::chrono::seconds(ConnectTimeout);
}

ConnectionSettings loadSettings(const SettingsFile& file)
{
    const QString section = QStringLiteral("Connection");
    ConnectionSettings result;
    // Needs no contains() test, since an absent key gives the empty text that already means
    // libpq's default.
    result.HostName = local8Bit(file.text(section, QStringLiteral("HostName")));
    // Without this test an absent key would reach number() as empty text and raise an error
    // instead of keeping 5432.
    if (file.contains(section, QStringLiteral("Port")))
        result.Port = file.number(section, QStringLiteral("Port"), 1, 65535);
    if (file.contains(section, QStringLiteral("ConnectTimeout")))
        result.ConnectTimeout = file.number(section, QStringLiteral("ConnectTimeout"), 1, 3600);
    // Here the test tells absent from empty: an absent key keeps the built-in name, an empty one
    // replaces it.
    if (file.contains(section, QStringLiteral("Database")))
        result.Database = local8Bit(file.text(section, QStringLiteral("Database")));
    if (file.contains(section, QStringLiteral("User")))
        result.User = local8Bit(file.text(section, QStringLiteral("User")));

    const QString password = file.text(section, QStringLiteral("Password"));
    // Ownership and permissions matter only once there is a password, so a file without one may be
    // readable by others.
    if (!password.isEmpty()) {
        requirePrivate(file.path());
        result.Password = local8Bit(password);
    }
    return result;
}

ConnectionSettings loadSettings(const QString& filePath)
{
    // The temporary's record of asked names is lost on return; to check for unknown keys, keep a
    // SettingsFile and use the other overload.
    return loadSettings(SettingsFile(filePath));
}
