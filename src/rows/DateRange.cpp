/*
 * Turns typed text into a day and back, and named presets into day ranges and back. parseDay reads
 * from left to right through one position that digitsAt and skipBlanks move on, and leaves the
 * final word on the day to QDate. presetOf keeps no rules of its own: it tries presetRange for one
 * preset after another until the two days agree.
 */
#include "rows/DateRange.h"

namespace {

// Digits from `at`, at most `most` of them; -1 when there is none.
int digitsAt(QStringView text, qsizetype& at, int most)
{
    // Starting at -1 keeps "no digit" apart from a typed 0: "06" goes from -1 to 0 to 6.
    int value = -1;
    // isDigit also takes digits of other scripts; the bound of 128 leaves only those for which
    // subtracting '0' works.
    for (int n = 0; n < most && at < text.size() && text[at].isDigit() && text[at].unicode() < 128; ++n, ++at)
        value = (value < 0 ? 0 : value * 10) + (text[at].unicode() - '0');
    return value;
}

void skipBlanks(QStringView text, qsizetype& at)
{
    while (at < text.size() && text[at] == u' ')
        ++at;
}

const char* const presetNames[] = {"Ma", "Tegnap", "Az elmúlt 7 nap", "Az elmúlt 30 nap", "Ez a hónap", "Előző hónap",
                                   "Egyéni"};

} // namespace

std::optional<QDate> parseDay(QStringView text)
{
    text = text.trimmed();
    if (text.isEmpty())
        return QDate();
    qsizetype at = 0;
    const qsizetype yearStart = at;
    const int year = digitsAt(text, at, 4);
    // A fifth digit is refused below, where it stands in the separator's place.
    if (at - yearStart != 4 || at >= text.size())
        return std::nullopt;
    const QChar separator = text[at];
    if (separator != u'.' && separator != u'-' && separator != u'/')
        return std::nullopt;
    int parts[2] = {0, 0};
    for (int& part : parts) {
        if (at >= text.size() || text[at] != separator)
            return std::nullopt;
        ++at;
        skipBlanks(text, at);
        part = digitsAt(text, at, 2);
        if (part < 0)
            return std::nullopt;
    }
    if (separator == u'.' && at < text.size() && text[at] == u'.')
        ++at;
    if (at != text.size())
        return std::nullopt;
    const QDate day(year, parts[0], parts[1]);
    if (!day.isValid())
        return std::nullopt;
    return day;
}

QString dayText(QDate day) { return day.isValid() ? day.toString(QStringLiteral("yyyy. MM. dd.")) : QString(); }

QString presetName(DatePreset preset) { return QString::fromUtf8(presetNames[int(preset)]); }

DayRange presetRange(DatePreset preset, QDate today)
{
    const QDate monthStart(today.year(), today.month(), 1);
    switch (preset) {
    case DatePreset::Today:
        return {today, today};
    case DatePreset::Yesterday:
        return {today.addDays(-1), today.addDays(-1)};
    case DatePreset::Last7Days:
        // Both ends count, so seven days reach six back: 10 June gives 4 to 10 June.
        return {today.addDays(-6), today};
    case DatePreset::Last30Days:
        return {today.addDays(-29), today};
    case DatePreset::ThisMonth:
        return {monthStart, today};
    case DatePreset::PreviousMonth:
        // The day before the 1st ends the month whatever its length: 15 March 2024 gives 1 to 29
        // February.
        return {monthStart.addMonths(-1), monthStart.addDays(-1)};
    case DatePreset::Custom:
        break;
    }
    return {};
}

DatePreset presetOf(const DayRange& range, QDate today)
{
    // Presets can coincide and the first one wins: on the 7th, the month so far reads as
    // Last7Days.
    for (int i = 0; i < int(DatePreset::Custom); ++i) {
        if (presetRange(DatePreset(i), today) == range)
            return DatePreset(i);
    }
    return DatePreset::Custom;
}
