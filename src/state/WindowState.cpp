/*
 * Keeps the window's layout between runs as one JSON file. Reading goes from the file through a
 * JSON document to stateOf and listOf, which check types and ranges and throw Damaged at the first
 * misfit; readWindowState catches that, reports it on stderr and returns the defaults. Writing
 * goes back through the two objectOf functions, so a key or a range changed on one side has to
 * change on the other too. Nothing is held in memory between calls.
 */
#include "state/WindowState.h"

#include "platform/PrivateFiles.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <cstdio>

namespace {

// Raised while reading: the file is not what this program writes.
struct Damaged {
    QString why;
};

// An absent key passes as undefined, which toObject(), toString() and their like turn into an
// empty value, so a file without some key still loads. A key present with another type, null
// included, counts as damage.
QJsonValue need(const QJsonObject& object, const char* key, QJsonValue::Type type)
{
    const QJsonValue value = object.value(QLatin1String(key));
    if (value.isUndefined())
        return value;
    if (value.type() != type)
        throw Damaged{QStringLiteral("%1: más fajta érték").arg(QLatin1String(key))};
    return value;
}

int wholeNumber(const QJsonValue& value, int min, int max)
{
    const double number = value.toDouble(-1e18);
    if (!value.isDouble() || number != double(int(number)) || number < min || number > max)
        throw Damaged{QStringLiteral("tartományon kívüli szám")};
    return int(number);
}

const int widest = 100000; // pixels: more than any screen

ListLayout listOf(const QJsonObject& object)
{
    ListLayout list;
    const QJsonObject widths = need(object, "widths", QJsonValue::Object).toObject();
    for (auto it = widths.begin(); it != widths.end(); ++it)
        list.widths.insert(it.key(), wholeNumber(it.value(), 1, widest));
    // toArray() does not look at the elements, hence the test of each: toString() would quietly
    // turn a number into an empty column name.
    for (const QJsonValue& name : need(object, "order", QJsonValue::Array).toArray()) {
        if (!name.isString())
            throw Damaged{QStringLiteral("order: nem szöveg")};
        list.order << name.toString();
    }
    list.sortColumn = need(object, "sortColumn", QJsonValue::String).toString();
    list.descending = need(object, "descending", QJsonValue::Bool).toBool();
    return list;
}

// Fills a local state, so a throw halfway leaves the caller with nothing half read.
WindowState stateOf(const QJsonObject& root)
{
    WindowState state;
    // The geometry is binary, which a JSON string cannot hold as it is, so objectOf writes it as
    // Base64.
    state.geometry = QByteArray::fromBase64(need(root, "geometry", QJsonValue::String).toString().toLatin1());
    for (const QJsonValue& height : need(root, "listHeights", QJsonValue::Array).toArray())
        state.listHeights.push_back(wholeNumber(height, 0, widest));
    for (const QJsonValue& list : need(root, "lists", QJsonValue::Array).toArray()) {
        if (!list.isObject())
            throw Damaged{QStringLiteral("lists: nem objektum")};
        state.lists.push_back(listOf(list.toObject()));
    }
    const QJsonObject switches = need(root, "switches", QJsonValue::Object).toObject();
    for (auto it = switches.begin(); it != switches.end(); ++it) {
        if (!it.value().isBool())
            throw Damaged{QStringLiteral("%1: nem true vagy false").arg(it.key())};
        state.switches.insert(it.key(), it.value().toBool());
    }
    // wholeNumber would refuse the undefined value of an absent key, so that case is tested first
    // and zoom keeps its default of 0.
    const QJsonValue zoom = need(root, "zoom", QJsonValue::Double);
    if (!zoom.isUndefined())
        state.zoom = wholeNumber(zoom, -100, 100);
    state.exportFolder = need(root, "exportFolder", QJsonValue::String).toString();
    return state;
}

QJsonObject objectOf(const ListLayout& list)
{
    QJsonObject widths;
    for (auto it = list.widths.begin(); it != list.widths.end(); ++it)
        widths.insert(it.key(), it.value());
    return {{"widths", widths},
            {"order", QJsonArray::fromStringList(list.order)},
            {"sortColumn", list.sortColumn},
            {"descending", list.descending}};
}

QJsonObject objectOf(const WindowState& state)
{
    QJsonArray heights;
    for (const int height : state.listHeights)
        heights.append(height);
    QJsonArray lists;
    for (const ListLayout& list : state.lists)
        lists.append(objectOf(list));
    QJsonObject switches;
    for (auto it = state.switches.begin(); it != state.switches.end(); ++it)
        switches.insert(it.key(), it.value());
    return {{"geometry", QString::fromLatin1(state.geometry.toBase64())},
            {"listHeights", heights},
            {"lists", lists},
            {"switches", switches},
            {"zoom", state.zoom},
            {"exportFolder", state.exportFolder}};
}

void complain(const QString& line)
{
    std::fprintf(stderr, "verolita: %s\n", qPrintable(line));
}

} // namespace

QString windowStateFilePath()
{
    // Qt 6.4 names no state location: the XDG rule, by hand.
    QString base = qEnvironmentVariable("XDG_STATE_HOME");
    // An unset or empty variable is not an absolute path either, so it falls back to the home
    // folder just as a relative one does.
    if (!QDir::isAbsolutePath(base))
        base = QDir::homePath() + QStringLiteral("/.local/state");
    return base + QStringLiteral("/verolita/state.json");
}

WindowState readWindowState(const QString& path)
{
    QFile file(path);
    if (!file.exists())
        return {};
    try {
        // A file that exists but cannot be opened takes the same way out as a damaged one: a line
        // on stderr, then the defaults.
        if (!file.open(QIODevice::ReadOnly))
            throw Damaged{file.errorString()};
        QJsonParseError error{};
        const QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &error);
        if (error.error != QJsonParseError::NoError)
            throw Damaged{error.errorString()};
        if (!document.isObject())
            throw Damaged{QStringLiteral("nem objektum")};
        return stateOf(document.object());
    } catch (const Damaged& damaged) {
        // Both values go into one arg() call, so a "%2" inside the path is not mistaken for the
        // second placeholder.
        complain(QStringLiteral("Az ablak megjegyzett állapota (%1) nem használható, figyelmen kívül hagyva: %2")
                     .arg(QDir::toNativeSeparators(path), damaged.why));
        return {};
    }
}

bool writeWindowState(const QString& path, const WindowState& state)
{
    QString error;
    const bool written = platform::writePrivateInFolder(path, QJsonDocument(objectOf(state)).toJson(), error);
    if (!written)
        complain(QStringLiteral("Az ablak állapota nem menthető (%1): %2").arg(QDir::toNativeSeparators(path), error));
    return written;
}
