/*
 * Reads the INI file once, checks it on construction, and then hands out its values by section and
 * key, as text or as range-checked numbers. Every name asked for is noted, so the unknown keys are
 * right only once each section's reader has run. The connection's loader starts from the defaults,
 * overwrites what the file gives, and refuses a file that other users own or may change. Whatever
 * is wrong leaves as a SettingsError that names the file, so a caller gets either complete
 * settings or none.
 */
#include "settings/Settings.h"

#include "db/TZConnection.h"
#include "platform/PrivateFiles.h"

#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>
#include <QStringDecoder>
#include <QtGlobal>
#include <limits>

namespace {

// Settings and exception texts are plain bytes in the locale's 8-bit encoding, so each QString
// passes through here on its way out.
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
    // Stateless makes a sequence cut off at the end of the data an error too, instead of the start
    // of a next chunk.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    // decode() does its work only when its result becomes a QString, so hasError() depends on this
    // otherwise unused variable.
    const QString ignored = decoder.decode(bytes);
    return !decoder.hasError();
}

// The file says where to connect, and libpq hands that server the password, that of
// ~/.pgpass too: only the user, or the system's administrator, may have written it. A password
// kept in it must be the user's own as well, and no one else may read it.
void requireTrusted(const QString& path, bool holdsPassword)
{
    const QFileInfo file(path);
    const platform::FileOwner owner = platform::fileOwner(path);
    QString problem;
    // The first problem found is the one reported. A root-owned file with mode 644 passes while it
    // holds no password; with one it fails here already, on its owner.
    if (owner == platform::FileOwner::Other || (holdsPassword && owner != platform::FileOwner::CurrentUser))
        problem = QStringLiteral("a fájl egy másik felhasználóé");
    else if (holdsPassword && (file.permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther)))
        problem = QStringLiteral("a fájlt mások is olvashatják");
    else if (file.permissions() & (QFileDevice::WriteGroup | QFileDevice::WriteOther))
        problem = QStringLiteral("a fájlt mások is módosíthatják");
    else
        return;
    if (holdsPassword)
        throw settingsError(QStringLiteral("A beállítófájlban (%1) jelszó (Password) áll, de %2. A fájl legyen az "
                                           "öné, és csak ön férjen hozzá (chmod 600), vagy a jelszót a ~/.pgpass "
                                           "jelszófájlban tartsa")
                                .arg(path, problem));
    throw settingsError(QStringLiteral("A beállítófájl (%1) nem megbízható: %2, pedig ez mondja meg, melyik "
                                       "kiszolgálóhoz kapcsolódjon a program, és annak a jelszót is átadja (a "
                                       "~/.pgpass jelszófájlból is). A fájl legyen az öné vagy a rendszergazdáé "
                                       "(root), és csak a tulajdonosa módosíthassa (chmod go-w)")
                            .arg(path, problem));
}

// Unacknowledged data held no longer than the ping may wait would end the ping before its
// own limit, and the log would never say that the ping timed out.
int userTimeout(const SettingsFile& file, const QString& section)
{
    // number() has already refused negative values and those too large for an int. Of the rest, 0
    // passes and the limit itself does not: were the limit 5000, then 5000 would be refused and
    // 5001 taken.
    const QString key = QStringLiteral("TcpUserTimeout");
    const int above = int(defaultPingLimit.count());
    const int value = file.number(section, key, 0, std::numeric_limits<int>::max());
    if (value > 0 && value <= above)
        throw file.invalid(key, QString::number(value),
                           QStringLiteral("0, vagy %1-nél nagyobb egész szám (ezredmásodperc; a ping %1 ezredmásodpercig "
                                          "vár)")
                               .arg(above));
    return value;
}

} // namespace

QString settingsFilePath()
{
    // A variable set to nothing counts as not set. The path is only put together here; whether a
    // file is there is the constructor's question.
    const QString fromEnvironment = qEnvironmentVariable("VEROLITA_CONFIG");
    if (!fromEnvironment.isEmpty())
        return fromEnvironment;
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
           + QStringLiteral("/verolita/verolita.ini");
}

SettingsFile::SettingsFile(const QString& path) : m_path(path)
{
    // exists() follows links, so a dangling one would look like a missing file and quietly give
    // the defaults; it is tested first for that reason.
    const QFileInfo file(path);
    if (file.isSymLink() && !file.exists())
        throw settingsError(QStringLiteral("A beállítófájl (%1) egy nem létező fájlra mutat: %2")
                                .arg(path, file.symLinkTarget()));
    if (!file.exists()) {
        if (path == qEnvironmentVariable("VEROLITA_CONFIG"))
            throw settingsError(QStringLiteral("A VEROLITA_CONFIG által megadott beállítófájl (%1) nem létezik").arg(path));
        // m_ini stays null: exists() and contains() then answer false, and the readers keep their
        // defaults.
        return;
    }
    if (file.isDir())
        throw settingsError(QStringLiteral("A beállítófájl (%1) egy mappa, nem fájl").arg(path));
    // A named pipe or a device would hold the start until someone writes to it.
    if (!file.isFile())
        throw settingsError(QStringLiteral("A beállítófájl (%1) nem szabályos fájl").arg(path));
    // The bytes are read once by themselves, because their encoding has to be checked before
    // QSettings decodes them.
    QFile bytes(path);
    if (!bytes.open(QIODevice::ReadOnly))
        throw settingsError(QStringLiteral("A beállítófájl (%1) nem olvasható").arg(path));
    // Qt reads the file as UTF-8 and would turn other bytes into replacement characters.
    if (!isUtf8(bytes.readAll()))
        throw settingsError(QStringLiteral("A beállítófájl (%1) nem UTF-8 kódolású szöveg").arg(path));

    m_ini = std::make_unique<QSettings>(path, QSettings::IniFormat);
    // QSettings throws nothing; what went wrong while it parsed the file shows only in its status.
    if (m_ini->status() == QSettings::FormatError)
        throw settingsError(QStringLiteral("A beállítófájl (%1) nem érvényes INI-fájl").arg(path));
    if (m_ini->status() != QSettings::NoError)
        throw settingsError(QStringLiteral("A beállítófájl (%1) nem olvasható").arg(path));
}

// Defined here because the header only declares QSettings, and unique_ptr needs the whole type to
// delete it.
SettingsFile::~SettingsFile() = default;

bool SettingsFile::contains(const QString& section, const QString& key) const
{
    const QString name = section + u'/' + key;
    // Noted before the lookup, and even without a file: asking is what makes a key known, whether
    // or not it is there.
    m_asked.insert(name);
    return m_ini && m_ini->contains(name);
}

QString SettingsFile::text(const QString& section, const QString& key) const
{
    // A missing key gives an empty string, the same as a key with no value. A caller whose default
    // is not empty must ask contains() first.
    if (!contains(section, key))
        return {};
    // QSettings reads an unquoted value with commas as a list.
    const QVariant value = m_ini->value(section + u'/' + key);
    // An unquoted a,b arrives as the list {a, b} and is joined to "a,b" again.
    const QString text = value.typeId() == QMetaType::QStringList ? value.toStringList().join(u',') : value.toString();
    // libpq takes C strings, which end at the first NUL: the rest of the value would be dropped
    // without a word.
    if (text.contains(QChar(0)))
        throw settingsError(QStringLiteral("Érvénytelen érték a beállítófájlban (%2): %1 értékében NUL karakter áll").arg(key, m_path));
    return text;
}

int SettingsFile::number(const QString& section, const QString& key, int min, int max) const
{
    // A missing or empty value is no number and raises as well, so optional keys need contains()
    // before this call. A number too large for an int fails in toInt() and gets the same message
    // as one out of range.
    const QString value = text(section, key).trimmed();
    bool ok = false;
    const int result = value.toInt(&ok);
    if (!ok || result < min || result > max)
        throw invalid(key, value, QStringLiteral("%1 és %2 közötti egész szám").arg(min).arg(max));
    return result;
}

SettingsError SettingsFile::invalid(const QString& key, const QString& value, const QString& expected) const
{
    // One arg() call fills all the places at once, so a "%1" within the user's value stays as it
    // is. The error is returned, not thrown: the caller throws it.
    return settingsError(QStringLiteral("Érvénytelen érték a beállítófájlban (%3): %1=\"%2\"; %4 lehet").arg(key, value, m_path, expected));
}

QStringList SettingsFile::unknownKeys() const
{
    QStringList unknown;
    if (m_ini) {
        // allKeys() names keys as "Section/Key", the form in which contains() notes them, so the
        // two compare directly.
        for (const QString& key : m_ini->allKeys()) {
            if (!m_asked.contains(key))
                unknown << key;
        }
    }
    return unknown;
}

void SettingsFile::warnOfUnknownKeys() const
{
    // Call it after the last reader: a section not yet read would have its keys listed as unknown.
    const QStringList unknown = unknownKeys();
    if (!unknown.isEmpty())
        qWarning("Ismeretlen beállítások a beállítófájlban (%s), figyelmen kívül hagyva: %s", qPrintable(m_path), qPrintable(unknown.join(QStringLiteral(", "))));
}

void ConnectionSettings::applyTo(TZConnection& connection) const
{
    connection.HostName = HostName;
    connection.Port = Port;
    connection.Database = Database;
    connection.User = User;
    connection.Password = Password;
    // The connect timeout carries its unit in its type; the keepalive values and TcpUserTimeout go
    // over as bare numbers, in the units given at their fields.
    connection.ConnectTimeout = std::chrono::seconds(ConnectTimeout);
    connection.KeepalivesIdle = KeepalivesIdle;
    connection.KeepalivesInterval = KeepalivesInterval;
    connection.KeepalivesCount = KeepalivesCount;
    connection.TcpUserTimeout = TcpUserTimeout;
}

ConnectionSettings loadSettings(const SettingsFile& file)
{
    const QString section = QStringLiteral("Connection");
    ConnectionSettings result;
    // HostName and Password are read without contains(), since their default is the empty string
    // that text() gives for a missing key.
    result.HostName = local8Bit(file.text(section, QStringLiteral("HostName")));
    if (file.contains(section, QStringLiteral("Port")))
        result.Port = file.number(section, QStringLiteral("Port"), 1, 65535);
    if (file.contains(section, QStringLiteral("ConnectTimeout")))
        result.ConnectTimeout = file.number(section, QStringLiteral("ConnectTimeout"), 1, 3600);
    // The largest values Linux takes for the socket's options.
    if (file.contains(section, QStringLiteral("KeepalivesIdle")))
        result.KeepalivesIdle = file.number(section, QStringLiteral("KeepalivesIdle"), 0, 32767);
    if (file.contains(section, QStringLiteral("KeepalivesInterval")))
        result.KeepalivesInterval = file.number(section, QStringLiteral("KeepalivesInterval"), 0, 32767);
    if (file.contains(section, QStringLiteral("KeepalivesCount")))
        result.KeepalivesCount = file.number(section, QStringLiteral("KeepalivesCount"), 0, 127);
    if (file.contains(section, QStringLiteral("TcpUserTimeout")))
        result.TcpUserTimeout = userTimeout(file, section);
    // A key that is present wins even when empty: "Database=" gives an empty name, while leaving
    // the line out keeps the default.
    if (file.contains(section, QStringLiteral("Database")))
        result.Database = local8Bit(file.text(section, QStringLiteral("Database")));
    if (file.contains(section, QStringLiteral("User")))
        result.User = local8Bit(file.text(section, QStringLiteral("User")));

    // The password is read before the ownership check because its presence decides how strict that
    // check is. The check throws before anything is returned, so no value from a refused file
    // reaches the caller.
    const QString password = file.text(section, QStringLiteral("Password"));
    if (file.exists())
        requireTrusted(file.path(), !password.isEmpty());
    result.Password = local8Bit(password);
    return result;
}

ConnectionSettings loadSettings(const QString& filePath)
{
    // The temporary file object lives until the call returns. Its record of asked keys goes with
    // it, so a caller that wants to warn of unknown keys needs the other overload.
    return loadSettings(SettingsFile(filePath));
}
