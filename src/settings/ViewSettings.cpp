/*
 * Fills the view settings from two tables, one of switches and one of ranged numbers, each row
 * tying a key's name to the field it sets. A key missing from the file leaves its default; one
 * that is there is checked, stored and listed as given, and a bad value raises.
 */
#include "settings/ViewSettings.h"

#include "settings/Settings.h"

#include <optional>

namespace {

// One row per key: adding a key to ViewSettings means adding its row here.
struct FlagKey {
    const char* name;
    // A pointer to member: it names the field, and the loader applies it to its own result.
    bool ViewSettings::*field;
};

struct CountKey {
    const char* name;
    int ViewSettings::*field;
    int min;
    int max;
};

const FlagKey flagKeys[] = {
    {"Extras", &ViewSettings::Extras},
    {"DecodedResponse", &ViewSettings::DecodedResponse},
    {"StatusMarks", &ViewSettings::StatusMarks},
    {"DatabaseNames", &ViewSettings::DatabaseNames},
    {"AnswerColumns", &ViewSettings::AnswerColumns},
};

const CountKey countKeys[] = {
    {"PendingMinutes", &ViewSettings::PendingMinutes, 1, 525600}, // up to a year
    {"RefreshSeconds", &ViewSettings::RefreshSeconds, 0, 86400},  // up to a day
};

// true/false as QSettings writes them, and 1/0 as hand-written files often have them.
std::optional<bool> flagOf(const QString& text)
{
    // Only the words ignore case: "TRUE" and "1" are on, while "yes" or an empty value matches
    // nothing and makes the loader raise.
    if (text.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0 || text == QLatin1String("1"))
        return true;
    if (text.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0 || text == QLatin1String("0"))
        return false;
    return std::nullopt;
}

} // namespace

ViewSettings loadViewSettings(const SettingsFile& file)
{
    const QString section = QStringLiteral("View");
    ViewSettings result;
    for (const FlagKey& key : flagKeys) {
        const QString name = QLatin1String(key.name);
        if (!file.contains(section, name))
            continue;
        const QString text = file.text(section, name).trimmed();
        const std::optional<bool> value = flagOf(text);
        if (!value)
            throw file.invalid(name, text, QStringLiteral("true vagy false"));
        result.*key.field = *value;
        // Listed even when the value equals the default, since what counts is that the file spoke.
        // The order is that of the tables, not of the file.
        result.given << name;
    }
    for (const CountKey& key : countKeys) {
        const QString name = QLatin1String(key.name);
        if (!file.contains(section, name))
            continue;
        // Both ends of the range are allowed: RefreshSeconds takes 0 and 86400, but 86401 raises.
        result.*key.field = file.number(section, name, key.min, key.max);
        result.given << name;
    }
    return result;
}

ViewSettings loadViewSettings(const QString& filePath)
{
    return loadViewSettings(SettingsFile(filePath));
}
