// The days a list is narrowed to: typed days and the usual ranges counted from today.
#pragma once

#include <QDate>
#include <QString>
#include <QStringView>
#include <optional>

// A day as typed: "2024. 06. 01.", "2024.06.01", "2024-06-01" (one kind of separator, blanks
// after it, a closing dot, one-digit months and days allowed). Empty: no day; std::nullopt: not a day.
std::optional<QDate> parseDay(QStringView text);
// How a day is shown to be typed again: "2024. 06. 01."
QString dayText(QDate day);

struct DayRange {
    QDate from; // invalid: open at that end
    QDate to;
    bool operator==(const DayRange& o) const { return from == o.from && to == o.to; }
};

// In the order the choice lists them; Custom is whatever the two ends say.
enum class DatePreset { Today, Yesterday, Last7Days, Last30Days, ThisMonth, PreviousMonth, Custom };
constexpr int datePresetCount = int(DatePreset::Custom) + 1;

QString presetName(DatePreset preset);
// The preset's days as seen on `today`; Custom: both ends open.
DayRange presetRange(DatePreset preset, QDate today);
// The preset giving exactly `range` on `today`, else Custom.
DatePreset presetOf(const DayRange& range, QDate today);
