// The search in a pane's text: what it finds, folded as the lists' find bar folds, and how it
// runs through a 16 MiB text in turns of the event loop.
#include "rows/TextFold.h"
#include "textview/TextFind.h"

#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

const TextFold& textFold()
{
    static const TextFold fold;
    return fold;
}

// Every match of `needle` in `text`, searched to the end.
std::vector<TextRange> findAll(const PaneText& text, const QString& needle, qsizetype origin = 0, int* current = nullptr)
{
    TextFind find(text);
    find.find(textFold().fold(needle), [](std::string& out, char32_t c) { textFold().appendChar(out, c); }, origin);
    while (!find.runTurn()) {
    }
    if (current)
        *current = find.current();
    return find.matches();
}

} // namespace

TEST(TextFindTest, FindsAsTheListsFindBarReadsRegardlessOfCaseAndAccents)
{
    const struct {
        const char* text;
        const char* needle;
        std::vector<TextRange> expected; // in units of the UTF-8 text
    } rows[] = {
        {"Őrszentmiklósi Építő Kft.", "orszent", {{0, 8}}},
        {"Őrszentmiklósi Építő Kft.", "ÉPÍTŐ", {{17, 25}}},
        {"aaaa", "aa", {{0, 2}, {2, 4}}},                          // none overlapping
        {"első\nsor", "ő s", {{3, 7}}},                            // a line break reads as a blank, as in a cell
        {"Straße und STRASSE", "strasse", {{12, 19}}},             // ß stays itself, as the find bar reads it
        {"a\xff" "b \xf0\x9f\x98\x80x", "\xf0\x9f\x98\x80x", {{4, 9}}}, // past a broken byte, a character beyond 16 bits
        {"semmi", "nincs", {}},
        {"bármi", "", {}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(std::string(row.text) + " / " + row.needle);
        const QByteArray bytes(row.text);
        const QString needle = QString::fromUtf8(row.needle);
        EXPECT_EQ(findAll(PaneText::fromUtf8(bytes), needle), row.expected);
        // The same text as UTF-16: the same characters, counted in its own units.
        const QString chars = QString::fromUtf8(bytes);
        std::vector<TextRange> inChars;
        for (const TextRange& r : row.expected)
            inChars.push_back({QString::fromUtf8(bytes.left(r.from)).size(), QString::fromUtf8(bytes.left(r.to)).size()});
        EXPECT_EQ(findAll(PaneText::fromString(chars), needle), inChars);
    }
}

TEST(TextFindTest, TheCurrentMatchIsTheFirstFromTheCursorOrElseTheFirstOfAll)
{
    const PaneText text = PaneText::fromUtf8("alma körte alma körte");
    int current = -2;
    findAll(text, QStringLiteral("körte"), 0, &current);
    EXPECT_EQ(current, 0);
    findAll(text, QStringLiteral("körte"), 7, &current); // inside the first: that one
    EXPECT_EQ(current, 0);
    findAll(text, QStringLiteral("körte"), 13, &current);
    EXPECT_EQ(current, 1);
    findAll(text, QStringLiteral("alma"), 20, &current); // none after it: round to the first
    EXPECT_EQ(current, 0);
}

// A 16 MiB line with matches across every step's edge, searched in the event loop's turns: no
// turn runs past its budget on the budget's own clock (here one millisecond a step), the loop
// runs other work between turns, and every match is found once.
TEST(TextFindTest, A16MiBTextIsSearchedInTurnsThatKeepToTheBudget)
{
    const QByteArray unit = "<ns2:message>Számla feldolgozva</ns2:message> ";
    QByteArray bytes = unit.repeated(16 * 1024 * 1024 / unit.size());
    // Matches that straddle the step's edges: the needle's last letters lie beyond it.
    for (qsizetype at = TextFind::stepUnits - 3; at + 8 < bytes.size(); at += TextFind::stepUnits * 7)
        bytes.replace(at, 7, "ŐRSZENT");
    const qsizetype placed = bytes.count("ŐRSZENT");
    ASSERT_GT(placed, 30);
    const PaneText text = PaneText::fromUtf8(bytes);

    // The budget's clock moves a millisecond at each look; the event loop's other work notes
    // where it stood, so that the differences are the turns between.
    qint64 now = 0;
    std::vector<qint64> seen;
    TextFind find(text);
    const qint64 budget = 15;
    find.setTurnBudget(TurnBudget(budget, [&] { return now++; }));
    QTimer other;
    other.setInterval(0);
    QObject::connect(&other, &QTimer::timeout, [&] { seen.push_back(now); });
    other.start();
    find.find(textFold().fold(QStringLiteral("orszent")),
              [](std::string& out, char32_t c) { textFold().appendChar(out, c); }, 0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !find.searching(); }, 60000));
    other.stop();
    std::vector<qint64> turns;
    for (size_t i = 1; i < seen.size(); ++i) {
        if (seen[i] != seen[i - 1])
            turns.push_back(seen[i] - seen[i - 1]);
    }

    EXPECT_EQ(qsizetype(find.matches().size()), placed);
    for (const TextRange& match : find.matches())
        EXPECT_EQ(bytes.mid(match.from, match.to - match.from), "ŐRSZENT");
    const qsizetype steps = (bytes.size() + TextFind::stepUnits - 1) / TextFind::stepUnits;
    EXPECT_GE(qsizetype(turns.size()) * (budget + 1), steps) << "all of it in fewer turns than its steps take";
    for (const qint64 turn : turns)
        EXPECT_LE(turn, 50) << "a turn held the window past 50 ms";
}
