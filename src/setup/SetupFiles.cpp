#include "setup/SetupFiles.h"

#include "platform/PrivateFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QList>
#include <algorithm>
#include <functional>
#include <optional>

namespace {

const QByteArray section = "Connection";

// A value as the INI reader takes it back unchanged: quoted, its backslashes and quotes
// escaped, and a leading @ doubled (the reader takes "@..." for a type).
QByteArray iniValue(const QString& value)
{
    QByteArray bytes = value.toUtf8();
    bytes.replace('\\', "\\\\").replace('"', "\\\"");
    if (bytes.startsWith('@'))
        bytes.prepend('@');
    return '"' + bytes + '"';
}

QList<QPair<QByteArray, QByteArray>> connectionLines(const ConnectionEntry& entry)
{
    return {{"HostName", iniValue(entry.host)},
            {"Port", QByteArray::number(entry.port)},
            {"Database", iniValue(entry.database)},
            {"User", iniValue(entry.user)}};
}

// The section a line opens, if it opens one.
std::optional<QByteArray> sectionOf(const QByteArray& line)
{
    const QByteArray trimmed = line.trimmed();
    if (trimmed.startsWith('[') && trimmed.endsWith(']'))
        return trimmed.mid(1, trimmed.size() - 2).trimmed();
    return std::nullopt;
}

QByteArray keyOf(const QByteArray& line)
{
    const int equals = line.indexOf('=');
    return equals < 0 ? QByteArray() : line.left(equals).trimmed();
}

// libpq's escapes within a password file's field.
QByteArray pgpassField(const QString& value)
{
    QByteArray bytes = value.toUtf8();
    return bytes.replace('\\', "\\\\").replace(':', "\\:");
}

// The first four fields of a password file's line, unescaped.
QList<QByteArray> pgpassKey(const QByteArray& line)
{
    QList<QByteArray> fields{QByteArray()};
    for (int i = 0; i < line.size() && fields.size() <= 4; ++i) {
        if (line[i] == '\\' && i + 1 < line.size())
            fields.back() += line[++i];
        else if (line[i] == ':')
            fields.append(QByteArray());
        else
            fields.back() += line[i];
    }
    fields.resize(4);
    return fields;
}

} // namespace

QByteArray withConnectionKeys(const QByteArray& ini, const ConnectionEntry& entry)
{
    const QList<QPair<QByteArray, QByteArray>> wanted = connectionLines(entry);
    QList<QByteArray> lines = ini.split('\n');
    if (!lines.isEmpty() && lines.back().isEmpty())
        lines.removeLast();
    QList<QByteArray> out;
    QList<QByteArray> written;
    bool inSection = false;
    bool sawSection = false;
    auto addMissing = [&] {
        // After the section's last key, before the blank lines and comments that lead to the next.
        int at = out.size();
        while (at > 0 && (out[at - 1].trimmed().isEmpty() || out[at - 1].trimmed().startsWith(';')))
            --at;
        for (const auto& [key, value] : wanted) {
            if (!written.contains(key))
                out.insert(at++, key + '=' + value);
        }
    };
    for (const QByteArray& line : lines) {
        if (const auto opened = sectionOf(line)) {
            if (inSection)
                addMissing();
            inSection = *opened == section;
            sawSection = sawSection || inSection;
            out << line;
            continue;
        }
        const QByteArray key = inSection ? keyOf(line) : QByteArray();
        // A password typed moves to the password file; none typed leaves the file's as it is.
        if (key == "Password" && !entry.password.isEmpty())
            continue;
        const auto match = std::find_if(wanted.begin(), wanted.end(), [&](const auto& pair) { return pair.first == key; });
        if (!key.isEmpty() && match != wanted.end()) {
            if (!written.contains(key))
                out << key + '=' + match->second;
            written << key;
            continue;
        }
        out << line;
    }
    if (inSection)
        addMissing();
    if (!sawSection) {
        if (!out.isEmpty() && !out.back().trimmed().isEmpty())
            out << QByteArray();
        out << '[' + section + ']';
        addMissing();
    }
    return out.join('\n') + '\n';
}

QString passwordFilePath()
{
    const QString fromEnvironment = qEnvironmentVariable("PGPASSFILE");
    return fromEnvironment.isEmpty() ? platform::defaultPasswordFile() : fromEnvironment;
}

QByteArray withPasswordLine(const QByteArray& pgpass, const ConnectionEntry& entry)
{
    // libpq matches a connection without a host (its socket) to "localhost".
    const QString host = entry.host.isEmpty() ? QStringLiteral("localhost") : entry.host;
    const QByteArray port = QByteArray::number(entry.port);
    const QList<QByteArray> key{host.toUtf8(), port, entry.database.toUtf8(), entry.user.toUtf8()};
    const QByteArray line = pgpassField(host) + ':' + port + ':' + pgpassField(entry.database) + ':'
                            + pgpassField(entry.user) + ':' + pgpassField(entry.password);
    QList<QByteArray> out;
    bool replaced = false;
    QList<QByteArray> lines = pgpass.split('\n');
    if (!lines.isEmpty() && lines.back().isEmpty())
        lines.removeLast();
    for (const QByteArray& existing : lines) {
        const bool same = !existing.startsWith('#') && pgpassKey(existing) == key;
        if (same && replaced)
            continue;
        out << (same ? line : existing);
        replaced = replaced || same;
    }
    // libpq takes the first line that matches: a new one goes before any wildcard line.
    if (!replaced)
        out.prepend(line);
    return out.join('\n') + '\n';
}

namespace {

// Replaces the file with `edit` of its bytes (none yet: of nothing). `name` begins an error.
bool rewrite(const QString& path, const QString& name, const std::function<QByteArray(const QByteArray&)>& edit,
             QString& error)
{
    QByteArray bytes;
    QFile existing(path);
    if (existing.exists()) {
        if (!existing.open(QIODevice::ReadOnly)) {
            error = QStringLiteral("%1 (%2) nem olvasható").arg(name, QDir::toNativeSeparators(path));
            return false;
        }
        bytes = existing.readAll();
    }
    QString why;
    if (!platform::writePrivate(path, edit(bytes), why)) {
        error = QStringLiteral("%1 (%2) nem írható: %3").arg(name, QDir::toNativeSeparators(path), why);
        return false;
    }
    return true;
}

} // namespace

bool saveConnection(const QString& settingsPath, const ConnectionEntry& entry, QString& error)
{
    const QString folder = QFileInfo(settingsPath).absolutePath();
    if (!QDir(folder).exists() && !platform::makePrivateFolder(folder)) {
        error = QStringLiteral("A mappa nem hozható létre: %1").arg(QDir::toNativeSeparators(folder));
        return false;
    }
    if (!rewrite(settingsPath, QStringLiteral(u"A beállítófájl"),
                 [&](const QByteArray& ini) { return withConnectionKeys(ini, entry); }, error))
        return false;
    if (entry.password.isEmpty())
        return true;
    const QString pgpass = passwordFilePath();
    QDir().mkpath(QFileInfo(pgpass).absolutePath());
    return rewrite(pgpass, QStringLiteral(u"A jelszófájl"),
                   [&](const QByteArray& lines) { return withPasswordLine(lines, entry); }, error);
}
