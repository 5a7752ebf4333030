// Days as typed, and the date range's choices counted from a fixed today.
#include "rows/DateRange.h"

#include <gtest/gtest.h>

TEST(DateRangeTest, TypedDaysInTheUsualFormsAndNothingElse)
{
    const struct {
        const char* typed;
        std::optional<QDate> day; // QDate(): an open end
    } cases[] = {
        {"2024. 06. 01.", QDate(2024, 6, 1)},
        {"2024.06.01", QDate(2024, 6, 1)},
        {"2024-06-01", QDate(2024, 6, 1)},
        {"2024.06.01.", QDate(2024, 6, 1)},
        {"2024. 6. 1.", QDate(2024, 6, 1)},
        {"2024/06/01", QDate(2024, 6, 1)},
        {"  2024-02-29 ", QDate(2024, 2, 29)},
        {"", QDate()},
        {"   ", QDate()},
        {"2023-02-29", std::nullopt}, // no such day
        {"2024. 13. 01.", std::nullopt},
        {"2024.06-01", std::nullopt}, // two kinds of separator
        {"2024-06-01.", std::nullopt},
        {"24.06.01", std::nullopt},
        {"01.06.2024", std::nullopt},
        {"2024.06", std::nullopt},
        {"2024.06.", std::nullopt},
        {"2024.06.01x", std::nullopt},
        {"2024.006.01", std::nullopt},
        {u8"２０２４.06.01", std::nullopt}, // wide digits
    };
    // An optional holding a null QDate is not equal to std::nullopt, so this comparison keeps
    // blank input, which is accepted as an open end, apart from text that is refused.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        EXPECT_EQ(parseDay(QString::fromUtf8(c.typed)), c.day);
    }
    EXPECT_EQ(dayText(QDate(2024, 6, 1)), "2024. 06. 01.");
    // Ties the two functions together: the shown form, with blanks after the dots and a closing
    // dot, must stay one that parseDay accepts.
    EXPECT_EQ(parseDay(dayText(QDate(2024, 12, 31))), QDate(2024, 12, 31)) << "a shown day reads back";
}

TEST(DateRangeTest, ChoicesCountFromToday)
{
    // Both ends are included and today counts as one of the days. From 5 March 2024, seven days
    // reach back six, to 28 February, because 2024 has a 29 February; thirty days are 25 in
    // February and 5 in March.
    const struct {
        QDate today;
        DatePreset preset;
        DayRange days;
    } cases[] = {
        {QDate(2024, 3, 5), DatePreset::Today, {QDate(2024, 3, 5), QDate(2024, 3, 5)}},
        {QDate(2024, 3, 5), DatePreset::Yesterday, {QDate(2024, 3, 4), QDate(2024, 3, 4)}},
        {QDate(2024, 3, 5), DatePreset::Last7Days, {QDate(2024, 2, 28), QDate(2024, 3, 5)}},
        {QDate(2024, 3, 5), DatePreset::Last30Days, {QDate(2024, 2, 5), QDate(2024, 3, 5)}},
        {QDate(2024, 3, 5), DatePreset::ThisMonth, {QDate(2024, 3, 1), QDate(2024, 3, 5)}},
        {QDate(2024, 3, 5), DatePreset::PreviousMonth, {QDate(2024, 2, 1), QDate(2024, 2, 29)}},
        {QDate(2024, 1, 1), DatePreset::Yesterday, {QDate(2023, 12, 31), QDate(2023, 12, 31)}},
        {QDate(2024, 1, 20), DatePreset::PreviousMonth, {QDate(2023, 12, 1), QDate(2023, 12, 31)}},
        {QDate(2024, 3, 5), DatePreset::Custom, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(presetName(c.preset).toStdString() + " on " + c.today.toString(Qt::ISODate).toStdString());
        const DayRange days = presetRange(c.preset, c.today);
        EXPECT_EQ(days.from, c.days.from);
        EXPECT_EQ(days.to, c.days.to);
        // The days are mapped back to a choice as well. Custom gives a range with two null ends,
        // and that range must read as Custom again.
        EXPECT_EQ(presetOf(days, c.today), c.preset == DatePreset::Custom ? DatePreset::Custom : c.preset)
            << "the choice shown for the days it gives";
    }
    // On the first of a month Today and ThisMonth give the same single day, so the order in which
    // presetOf tries them matters: Today has to win.
    EXPECT_EQ(presetOf({QDate(2024, 3, 1), QDate(2024, 3, 1)}, QDate(2024, 3, 1)), DatePreset::Today)
        << "this month on its first day is today";
    // Two days ending today fit none of the fixed choices.
    EXPECT_EQ(presetOf({QDate(2024, 3, 4), QDate(2024, 3, 5)}, QDate(2024, 3, 5)), DatePreset::Custom);
    EXPECT_EQ(presetOf({QDate(2024, 3, 5), QDate()}, QDate(2024, 3, 5)), DatePreset::Custom) << "an open end";
    QStringList names;
    // The cast needs the enum's values to run from 0 without gaps up to datePresetCount. Joining
    // the names checks their number and order in one comparison.
    for (int i = 0; i < datePresetCount; ++i)
        names << presetName(DatePreset(i));
    EXPECT_EQ(names.join('|'),
              QString::fromUtf8(u8"Ma|Tegnap|Az elmúlt 7 nap|Az elmúlt 30 nap|Ez a hónap|Előző hónap|Egyéni"));
}
