// The find bar's date range with [View] Extras: the choices counted from today, typed days,
// each end on its own, and the calendar.
#include "UiTest.h"

#include "lists/DateField.h"
#include "lists/DateRangeEdit.h"
#include "lists/FindBar.h"

#include <QAbstractItemView>
#include <QCalendarWidget>
#include <QComboBox>
#include <QLineEdit>

namespace {

// Takes the kods from the cells of column 0. It waits for the arranging to end first; without
// that, a call right after a change of the range could still read the rows of the earlier one.
std::vector<int> shownKods(TDBGrid& grid)
{
    waitForArranged(grid);
    std::vector<int> kods;
    for (int row = 0; row < grid.model()->rowCount(); ++row)
        kods.push_back(grid.model()->index(row, 0).data().toInt());
    return kods;
}

} // namespace

class FindBarDatesTest : public UiTest {
protected:
    // The rows and the clock are set before the form is loaded, so the list it reads and the day
    // the choices count from are already those the tests expect.
    void SetUp() override
    {
        UiTest::SetUp();
        sql("INSERT INTO tovra_2007_nav_szamla_kuldes (kod, letrejott_datum) VALUES"
            " (5, '2024-03-05'), (3, '2024-03-20'), (8, '2024-04-02'), (1, '2024-04-10');");
        // The clock starts on 2024-03-05; 26 days lead to March 31 and 10 more to April 10.
        seams.clock.sleepFor(std::chrono::hours(24 * 36)); // today: 2024-04-10
        ViewSettings view;
        view.Extras = true;
        form = loadedForm(view);
        form->listTools1->openFindBar();
    }

    DateRangeEdit& dates() { return form->listTools1->findBar()->dateRange(); }

    std::unique_ptr<TForm1> form;
};

TEST_F(FindBarDatesTest, ChoicesCountFromTodayAndEachEndChangesAlone)
{
    QComboBox& presets = dates().presets();
    EXPECT_EQ(presets.currentIndex(), -1) << "no range: no choice";
    EXPECT_EQ(shownKods(form->DBGrid1), (std::vector<int>{5, 3, 8, 1}));

    // Chosen one after another with the keyboard, as a user steps through them.
    const struct {
        const char* choice;
        const char* from;
        const char* to;
        // In the server's order, which here is the order of the insert. Both ends belong to the
        // range: the 7 days run from April 4 to 10, the 30 days from March 12 (20 days in March
        // and 10 in April).
        std::vector<int> kods;
    } cases[] = {
        {"Ma", "2024. 04. 10.", "2024. 04. 10.", {1}},
        {"Tegnap", "2024. 04. 09.", "2024. 04. 09.", {}},
        {"Az elmúlt 7 nap", "2024. 04. 04.", "2024. 04. 10.", {1}},
        {"Az elmúlt 30 nap", "2024. 03. 12.", "2024. 04. 10.", {3, 8, 1}},
        {"Ez a hónap", "2024. 04. 01.", "2024. 04. 10.", {8, 1}},
        {u8"Előző hónap", "2024. 03. 01.", "2024. 03. 31.", {5, 3}},
        {u8"Egyéni", "2024. 03. 01.", "2024. 03. 31.", {5, 3}}, // keeps the ends, to be typed over
    };
    presets.setFocus();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.choice);
        // From no choice, the first Down picks the first entry and each later one the next, so the
        // cases must stand in the order of the box's entries.
        QTest::keyClick(&presets, Qt::Key_Down);
        EXPECT_EQ(presets.currentText(), QString::fromUtf8(c.choice));
        EXPECT_EQ(dates().from().textBox().text(), c.from);
        EXPECT_EQ(dates().to().textBox().text(), c.to);
        EXPECT_EQ(shownKods(form->DBGrid1), c.kods);
    }
    // The box of choices had the focus until now; picking the custom range moved it to the first
    // end.
    EXPECT_TRUE(dates().from().textBox().hasFocus()) << "a custom range is typed";

    // Each end clears alone; the choice follows the ends.
    dates().to().textBox().clear();
    // With the upper end open again, the rows of April 2 and April 10 come back.
    EXPECT_EQ(dates().from().date(), QDate(2024, 3, 1));
    EXPECT_EQ(shownKods(form->DBGrid1), (std::vector<int>{5, 3, 8, 1}));
    EXPECT_EQ(presets.currentText(), QString::fromUtf8(u8"Egyéni"));
    dates().from().textBox().clear();
    EXPECT_EQ(presets.currentIndex(), -1);

    // Typed in each form; a finished day shows in one form.
    const struct {
        const char* typed;
        QDate to;
        std::vector<int> kods;
    } typed[] = {
        {"2024. 03. 20.", QDate(2024, 3, 20), {5, 3}},
        {"2024.04.02", QDate(2024, 4, 2), {5, 3, 8}},
        {"2024-03-19", QDate(2024, 3, 19), {5}},
    };
    QLineEdit& to = dates().to().textBox();
    for (const auto& t : typed) {
        SCOPED_TRACE(t.typed);
        // The typed text must replace what the box shows, not follow it.
        to.selectAll();
        // The keys arrive one by one, so the box also passes through the unfinished texts on the
        // way.
        QTest::keyClicks(&to, QString::fromUtf8(t.typed));
        // Asked before Return, which rewrites the text in the one form: "2024-03-19" then reads as
        // dayText() gives it.
        EXPECT_TRUE(dates().to().textIsDay());
        QTest::keyClick(&to, Qt::Key_Return);
        EXPECT_EQ(dates().to().date(), t.to);
        EXPECT_EQ(to.text(), dayText(t.to));
        EXPECT_EQ(shownKods(form->DBGrid1), t.kods);
        EXPECT_EQ(presets.currentText(), QString::fromUtf8(u8"Egyéni"));
    }
    EXPECT_FALSE(dates().from().date().isValid()) << "the other end stays open";

    // Text that is no day is kept for mending, in red; the list keeps the last day.
    to.selectAll();
    QTest::keyClicks(&to, QStringLiteral("2024.02.30"));
    QTest::keyClick(&to, Qt::Key_Return);
    EXPECT_FALSE(dates().to().textIsDay());
    EXPECT_EQ(to.text(), "2024.02.30");
    // The text was a day at "2024.02.3", February 3. The last 0 made it February 30, which is no
    // day, so the earlier day stayed.
    EXPECT_EQ(dates().to().date(), QDate(2024, 2, 3)) << "\"2024.02.3\" on the way was a day";
    // Compared with the other end's box and not with a fixed colour, since the usual text colour
    // depends on the palette in use.
    EXPECT_NE(to.palette().color(QPalette::Text), dates().from().textBox().palette().color(QPalette::Text));
    EXPECT_TRUE(seams.boxes.errors.isEmpty()) << seams.boxes.errors.join('\n').toStdString();
}

TEST_F(FindBarDatesTest, TheCalendarOpensAtTheDayShownElseToday)
{
    DateField& from = dates().from();
    from.openCalendar();
    QCalendarWidget* calendar = from.calendar();
    ASSERT_NE(calendar, nullptr);
    EXPECT_EQ(calendar->selectedDate(), QDate(2024, 4, 10)) << "today by the window's clock";
    EXPECT_EQ(calendar->yearShown(), 2024);
    EXPECT_EQ(calendar->monthShown(), 4);
    // The keys go to the view of days inside the calendar, as the calendar widget itself is only
    // the frame around it.
    auto* days = calendar->findChild<QAbstractItemView*>();
    ASSERT_NE(days, nullptr);
    QTest::keyClick(days, Qt::Key_Up); // a week before
    QTest::keyClick(days, Qt::Key_Return);
    EXPECT_EQ(from.date(), QDate(2024, 4, 3));
    EXPECT_EQ(from.textBox().text(), "2024. 04. 03.");
    // From April 3 on, the row of April 2 (kod 8) falls out and only that of April 10 stays.
    EXPECT_EQ(shownKods(form->DBGrid1), (std::vector<int>{1}));
    // The calendar goes away from the event loop and not within the key press, so the test has to
    // wait for it. The pointer taken above must not be used after this.
    EXPECT_TRUE(QTest::qWaitFor([&] { return from.calendar() == nullptr; })) << "picked: closed";

    from.openCalendar();
    ASSERT_NE(from.calendar(), nullptr);
    EXPECT_EQ(from.calendar()->selectedDate(), QDate(2024, 4, 3));
    dates().to().openCalendar();
    ASSERT_NE(dates().to().calendar(), nullptr);
    // The other end has its own calendar: the day picked for the first end does not carry over to
    // it.
    EXPECT_EQ(dates().to().calendar()->selectedDate(), QDate(2024, 4, 10)) << "the open end: today";
}
