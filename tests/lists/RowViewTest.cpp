/*
 * Drives RowView, which filters and sorts an open query by mapping shown positions to query rows,
 * and QueryTableModel, which does such work from the event loop. RowView works either at once,
 * with applyFilter and sortBy, or through a start call, step calls until one returns true, and a
 * finish call that puts the new rows in place. After the query is closed or reopened the view
 * needs a reload, and its filter and sort carry over; the model is left to notice this itself.
 * Results are checked by kod or against a second view set up afresh.
 */
#include "ListsFixture.h"

#include "controls/QueryTableModel.h"
#include "db/Fields.h"

#include <QApplication>
#include <QSignalSpy>
#include <QTest>
#include <functional>

namespace {

// A null QDate leaves that end of the range open, so the defaults limit nothing but the text.
FilterCriteria criteria(const char* text, StatusGroup status = StatusGroup::All, QDate from = {}, QDate to = {})
{
    FilterCriteria c;
    c.text = QString::fromUtf8(text);
    c.status = status;
    c.from = from;
    c.to = to;
    return c;
}

} // namespace

// Six submissions: names with accents, statuses of every group, NULLs, equal values.
class RowViewTest : public ListsFixture {
protected:
    void SetUp() override
    {
        ListsFixture::SetUp();
        // Row 5 has no adoszam, so no client name, and a NULL status, which belongs to no group;
        // row 4 has no date or time. Rows 1 and 6 share a date, and rows 1, 5 and 6 a fej_kod, to
        // test ties.
        sql(u8"INSERT INTO tovra_2007_kliens_info (adoszam, nev) VALUES"
            " ('11111111-2-41', 'Őrszentmiklósi Építő Kft.'), ('22222222-2-42', 'Borostyán Bt.'),"
            " ('33333333-1-13', 'Kovács és Társa');"
            "INSERT INTO tovra_2007_nav_szamla_kuldes (kod, adoszam, letrejott_datum, letrejott_ido,"
            " query_timestamp, bizonylatszam, fej_kod, invoice_status) VALUES"
            " (1, '11111111-2-41', '2024-03-05', '14:07:09', '2024-03-05 14:10:00', 'SZ-2024/000126', 10, 'DONE'),"
            " (2, '22222222-2-42', '2024-03-20', '09:00:00', NULL, 'SZ-2024/000127', 9, 'ABORTED'),"
            " (3, '33333333-1-13', '2024-04-02', '10:00:00', '2024-04-02 00:00:00', 'SZ-2024/000128', -5,"
            "  'PROCESSING'),"
            " (4, '22222222-2-42', NULL, NULL, '2024-01-01 08:00:00', 'BOROS-1', NULL, 'SAVED'),"
            " (5, NULL, '2024-02-28', '23:59:59', '2023-12-31 23:59:59', NULL, 10, NULL),"
            " (6, '11111111-2-41', '2024-03-05', '08:00:00', '2024-03-05 08:00:00', 'SZ-2024/000130', 10,"
            "  'RECEIVED');");
        q.ZQuery1.Open();
        // The pair names the field the status groups are read from and the one the date range
        // applies to.
        view.setQuery(&q.ZQuery1, {&q.ZQuery1invoice_status, &q.ZQuery1letrejott_datum});
    }
};

TEST_F(RowViewTest, FilterMatchesShownTextsIgnoringCaseAndAccentsWithStatusAndDates)
{
    const QDate march1(2024, 3, 1), march31(2024, 3, 31);
    // The counts follow the text and the dates but not the chosen status: "done" shows one row and
    // still counts {6, 1, 1, 3}. The groups add up to 5, not 6, because row 5 has no status. Both
    // ends of a date range are included, as kod 2 on 20 March shows.
    struct Case {
        const char* name;
        FilterCriteria criteria;
        std::vector<int> kods;
        StatusCounts counts; // all, done, aborted, pending
    } cases[] = {
        {"nothing: every row", criteria(""), {1, 2, 3, 4, 5, 6}, {6, 1, 1, 3}},
        {"without accents finds accents", criteria("orszent"), {1, 6}, {2, 1, 0, 1}},
        {"upper case finds lower case, in any column", criteria("BOROS"), {2, 4}, {2, 0, 1, 1}},
        {"accents typed find the same", criteria(u8"ÉPÍTŐ"), {1, 6}, {2, 1, 0, 1}},
        {"a date as the list shows it", criteria("2024.03.05"), {1, 6}, {2, 1, 0, 1}},
        {"a time as the list shows it", criteria("14:07:0"), {1}, {1, 1, 0, 0}},
        {"a timestamp's date and time", criteria("2024.04.02."), {3}, {1, 0, 0, 1}},
        {"a midnight timestamp shows no time", criteria("2024.04.02. 0:00"), {}, {0, 0, 0, 0}},
        {"a negative integer", criteria("-5"), {3}, {1, 0, 0, 1}},
        {"no cell matches", criteria("nincs ilyen"), {}, {0, 0, 0, 0}},
        {"done", criteria("", StatusGroup::Done), {1}, {6, 1, 1, 3}},
        {"aborted", criteria("", StatusGroup::Aborted), {2}, {6, 1, 1, 3}},
        {"pending: received, processing and saved", criteria("", StatusGroup::Pending), {3, 4, 6}, {6, 1, 1, 3}},
        {"a date range leaves out NULL dates", criteria("", StatusGroup::All, march1, march31), {1, 2, 6}, {3, 1, 1, 1}},
        {"from a day on", criteria("", StatusGroup::All, QDate(2024, 3, 20), {}), {2, 3}, {2, 0, 1, 1}},
        {"text, status and range together", criteria("sz-2024", StatusGroup::Pending, march1, march31), {6}, {3, 1, 1, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // One view runs through all the cases, so a filter must also bring back rows that the one
        // before it had hidden.
        view.applyFilter(c.criteria);
        EXPECT_EQ(shownKods(q.ZQuery1), c.kods);
        EXPECT_EQ(view.counts().all, c.counts.all);
        EXPECT_EQ(view.counts().done, c.counts.done);
        EXPECT_EQ(view.counts().aborted, c.counts.aborted);
        EXPECT_EQ(view.counts().pending, c.counts.pending);
    }
}

TEST_F(RowViewTest, TypingOnNarrowsToTheSameRowsAsFilteringAfresh)
{
    // Each text extends the one before, so the matches can only shrink: kods 1, 2, 3 and 6, then
    // 1, 2 and 3, then 2 alone, then none. The last text checks that narrowing an empty result
    // stays empty.
    const char* typed[] = {"s", "sz", "sz-2024/00012", "sz-2024/000127", "sz-2024/0001279", "sz-2024/00012790"};
    for (const char* text : typed) {
        SCOPED_TRACE(text);
        view.applyFilter(criteria(text));
        // A second view on the same query has no earlier result to narrow, so it gives the
        // reference.
        RowView fresh;
        fresh.setFormats(formats);
        fresh.setQuery(&q.ZQuery1, view.filterFields());
        fresh.applyFilter(criteria(text));
        // Stops here on a difference, as the loop below reads both views at the same positions.
        ASSERT_EQ(view.rowCount(), fresh.rowCount());
        for (int row = 0; row < view.rowCount(); ++row)
            EXPECT_EQ(view.queryRow(row), fresh.queryRow(row));
        EXPECT_EQ(view.counts().pending, fresh.counts().pending);
    }
}

TEST_F(RowViewTest, FilterInStepsChangesTheRowsOnlyWhenDone)
{
    view.applyFilter(criteria("sz-2024"));
    ASSERT_EQ(view.rowCount(), 4);
    view.startFilter(criteria("borostyán"));
    // Counts from 1 because the step that returns true does not enter the loop body.
    int steps = 1;
    while (!view.filterStep(2))
        ++steps;
    // The new text does not extend "sz-2024", so all six rows are looked at, two a step, and the
    // third step already reports the end.
    EXPECT_EQ(steps, 3);
    EXPECT_EQ(view.rowCount(), 4) << "the rows of the earlier filter stay until the run is finished";
    // The steps only gather the result; this call swaps it in.
    view.finishFilter();
    EXPECT_EQ(shownKods(q.ZQuery1), (std::vector<int>{2, 4}));

    view.startFilter(criteria("kovács"));
    view.startFilter(criteria("őrszent")); // replaces the run that has not finished
    while (!view.filterStep(1)) {
    }
    view.finishFilter();
    EXPECT_EQ(shownKods(q.ZQuery1), (std::vector<int>{1, 6}));
}

TEST_F(RowViewTest, SortsByTypedValuesStablyWithNullsLastAndBack)
{
    // Descending is not ascending reversed: NULL stays last and ties keep the server's order both
    // ways. For fej_kod, -5 comes before 9 and 9 before 10, where a comparison as text would put
    // 10 before 9.
    struct Case {
        const char* name;
        const TField* field;
        Qt::SortOrder order;
        std::vector<int> kods;
    } cases[] = {
        {"integers descending", &q.ZQuery1kod, Qt::DescendingOrder, {6, 5, 4, 3, 2, 1}},
        {"integers as numbers, equal ones in server order", &q.ZQuery1fej_kod, Qt::AscendingOrder, {3, 2, 1, 5, 6, 4}},
        {"descending keeps equal ones in server order, NULL last", &q.ZQuery1fej_kod, Qt::DescendingOrder,
         {1, 5, 6, 2, 3, 4}},
        {"dates", &q.ZQuery1letrejott_datum, Qt::AscendingOrder, {5, 1, 6, 2, 3, 4}},
        {"dates descending, NULL still last", &q.ZQuery1letrejott_datum, Qt::DescendingOrder, {3, 2, 1, 6, 5, 4}},
        {"times", &q.ZQuery1letrejott_ido, Qt::AscendingOrder, {6, 2, 3, 1, 5, 4}},
        {"timestamps across years", &q.ZQuery1query_timestamp, Qt::AscendingOrder, {5, 4, 6, 1, 3, 2}},
        {"text", &q.ZQuery1bizonylatszam, Qt::AscendingOrder, {4, 1, 2, 3, 6, 5}},
        {"text descending", &q.ZQuery1bizonylatszam, Qt::DescendingOrder, {6, 3, 2, 1, 4, 5}},
    };
    const auto& fields = q.ZQuery1.Fields();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // sortBy takes a column number, which is the field's position in the query's list, found
        // here by its address.
        const int index = int(std::find(fields.begin(), fields.end(), c.field) - fields.begin());
        // The sorts follow each other on one view, so ties must fall back to the server's order
        // and not to the last one shown: after kod descending, the rows with fej_kod 10 still come
        // as 1, 5, 6.
        view.sortBy(index, c.order);
        EXPECT_EQ(shownKods(q.ZQuery1), c.kods);
    }

    view.clearSort();
    std::vector<int> serverOrder;
    for (int row = 0; row < q.ZQuery1.RecordCount(); ++row)
        serverOrder.push_back(q.ZQuery1kod.integerAt(row));
    EXPECT_EQ(shownKods(q.ZQuery1), serverOrder);
}

TEST_F(RowViewTest, SortAndFilterTogetherAndAfterANewOpen)
{
    view.applyFilter(criteria("sz-2024"));
    view.sortBy(0, Qt::DescendingOrder);
    EXPECT_EQ(shownKods(q.ZQuery1), (std::vector<int>{6, 3, 2, 1}));
    // viewRow is the inverse of queryRow: it takes a row of the query and gives its place in the
    // view, or -1 if the filter hides it.
    EXPECT_EQ(view.viewRow(0), 3) << "kod 1's row is shown last";
    EXPECT_EQ(view.viewRow(3), -1) << "BOROS-1 is hidden";

    q.ZQuery1.Close();
    sql("INSERT INTO tovra_2007_nav_szamla_kuldes (kod, bizonylatszam) VALUES (7, 'SZ-2024/000131')");
    q.ZQuery1.Open();
    // The filter and the sort are not set again; reload applies both to the new rows, so kod 7
    // passes the filter and comes first.
    view.reload();
    EXPECT_EQ(shownKods(q.ZQuery1), (std::vector<int>{7, 6, 3, 2, 1}));

    q.ZQuery1.Close();
    // Reloading on a closed query is allowed and leaves the view empty.
    view.reload();
    EXPECT_EQ(view.rowCount(), 0);
}

TEST_F(RowViewTest, EveryRowIsFoundWhereItIsShownThroughSortsAndFilters)
{
    const auto& fields = q.ZQuery1.Fields();
    const int text = int(std::find(fields.begin(), fields.end(), &q.ZQuery1bizonylatszam) - fields.begin());
    // The steps build on each other and run in this order on one view, so moving or removing one
    // changes what the later ones test.
    struct Step {
        const char* name;
        std::function<void()> apply;
    } steps[] = {
        {"the server's order", [] {}},
        {"sorted", [&] { view.sortBy(0, Qt::DescendingOrder); }},
        {"filtered while sorted", [&] { view.applyFilter(criteria("sz-2024")); }},
        {"sorted again while filtered", [&] { view.sortBy(text, Qt::AscendingOrder); }},
        {"a status while sorted", [&] { view.applyFilter(criteria("", StatusGroup::Pending)); }},
        {"the sort cleared while filtered", [&] { view.clearSort(); }},
        {"sorted while a filter runs",
         [&] {
             view.startFilter(criteria("boros"));
             // One row of work leaves the filter run unfinished when the sort arrives.
             view.filterStep(1);
             view.sortBy(text, Qt::DescendingOrder);
         }},
        {"the filter cleared while sorted", [&] { view.applyFilter(criteria("")); }},
        {"a new open with fewer rows",
         [&] {
             view.applyFilter(criteria("sz-2024"));
             q.ZQuery1.Close();
             // Leaves five rows where there were six, so positions kept from the earlier result
             // would point past the end.
             sql("DELETE FROM tovra_2007_nav_szamla_kuldes WHERE kod = 3");
             q.ZQuery1.Open();
             view.reload();
         }},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        step.apply();
        // The same sort and filter applied afresh, in the other order.
        RowView fresh;
        fresh.setFormats(formats);
        fresh.setQuery(&q.ZQuery1, view.filterFields());
        // Without a sort the fresh view stays in the server's order, as the view under test
        // should.
        if (view.sorting())
            fresh.sortBy(view.sorting()->first, view.sorting()->second);
        fresh.applyFilter(view.criteria());
        std::vector<int> shown;
        for (int row = 0; row < view.rowCount(); ++row)
            shown.push_back(view.queryRow(row));
        std::vector<int> freshShown;
        for (int row = 0; row < fresh.rowCount(); ++row)
            freshShown.push_back(fresh.queryRow(row));
        EXPECT_EQ(shown, freshShown);
        EXPECT_EQ(view.counts().all, fresh.counts().all);
        EXPECT_EQ(view.counts().done, fresh.counts().done);
        EXPECT_EQ(view.counts().aborted, fresh.counts().aborted);
        EXPECT_EQ(view.counts().pending, fresh.counts().pending);
        // Goes through every row of the query, not just the shown ones, so that hidden rows are
        // checked to give -1. An entry left over from an earlier filter or sort would show up
        // here.
        for (int queryRow = 0; queryRow < view.totalRows(); ++queryRow) {
            const auto at = std::find(shown.begin(), shown.end(), queryRow);
            EXPECT_EQ(view.viewRow(queryRow), at == shown.end() ? -1 : int(at - shown.begin())) << queryRow;
        }
    }
}

TEST_F(RowViewTest, DatesBeyondTheCalendarAreFoundAndSortedAsShown)
{
    sql("INSERT INTO tovra_2007_nav_szamla_kuldes (kod, letrejott_datum) VALUES"
        " (7, 'infinity'), (8, '-infinity'), (9, '12024-01-01')");
    q.ZQuery1.Close();
    q.ZQuery1.Open();
    view.reload();
    // Matches both infinity and -infinity, as the text may stand anywhere in the cell and in
    // either case.
    view.applyFilter(criteria("INFIN"));
    EXPECT_EQ(shownKods(q.ZQuery1), (std::vector<int>{7, 8}));
    view.applyFilter(criteria("12024"));
    EXPECT_EQ(shownKods(q.ZQuery1), (std::vector<int>{9}));
    view.applyFilter(criteria(""));
    view.sortBy(3, Qt::AscendingOrder);
    // -infinity comes before every date, the year 12024 after the ordinary ones and infinity after
    // that, but NULL, in kod 4, is still last.
    EXPECT_EQ(shownKods(q.ZQuery1), (std::vector<int>{8, 5, 1, 6, 2, 3, 9, 7, 4}));
}

TEST_F(RowViewTest, ErrorLogFiltersByTheDayOfItsTimestamps)
{
    sql("INSERT INTO tovra_2007_nav_hiba (kod, esemeny_timestamp) VALUES"
        " (1, '2024-03-06 23:59:59'), (2, '2024-03-07 00:00:00'), (3, NULL), (4, '2024-03-05 12:00:00')");
    q.ZQuery3.Open();
    // This query gets no status field, so its place in the pair is null, and only the text and the
    // dates can filter.
    view.setQuery(&q.ZQuery3, {nullptr, &q.ZQuery3esemeny_timestamp});
    // With the same day at both ends, the whole of that day counts: 23:59:59 is in, and midnight
    // of the next day is out. The NULL timestamp fits no range.
    view.applyFilter(criteria("", StatusGroup::All, QDate(2024, 3, 6), QDate(2024, 3, 6)));
    EXPECT_EQ(shownKods(q.ZQuery3), (std::vector<int>{1}));
    // The upper end is left open here, so the text alone picks kod 2 out of the two rows from 6
    // March on.
    view.applyFilter(criteria("2024.03.07.", StatusGroup::All, QDate(2024, 3, 6)));
    EXPECT_EQ(shownKods(q.ZQuery3), (std::vector<int>{2}));
    EXPECT_EQ(view.counts().all, 1);
}

TEST_F(RowViewTest, SortInStepsShowsTheOldOrderUntilDoneAndAReloadStartsItAgain)
{
    view.applyFilter(criteria("sz-2024"));
    const std::vector<int> before = shownKods(q.ZQuery1);
    view.startSort(0, Qt::AscendingOrder);
    view.sortStep(1);
    view.startSort(0, Qt::DescendingOrder); // replaces the run
    view.sortStep(1);
    EXPECT_EQ(shownKods(q.ZQuery1), before) << "the rows keep their order while the sort runs";
    // sorting() tells the order the rows are in, sortWanted() the one asked for; they differ until
    // finishSort.
    EXPECT_FALSE(view.sorting().has_value());
    EXPECT_EQ(view.sortWanted(), std::make_pair(0, Qt::DescendingOrder));

    // The rows the run read are freed: it starts again on the new ones.
    q.ZQuery1.Close();
    // Between the close and the new open the view holds no rows, yet it has to remember the wanted
    // sort and the filter.
    view.reload();
    sql("INSERT INTO tovra_2007_nav_szamla_kuldes (kod, bizonylatszam, invoice_status) VALUES"
        " (7, 'SZ-2024/000131', 'DONE'), (8, 'SZ-2024/000132', NULL)");
    q.ZQuery1.Open();
    view.reload();
    // The reload has only set the sort up again on the new rows; its steps are still to be run.
    ASSERT_TRUE(view.sortPending());
    int steps = 0;
    while (!view.sortStep(1))
        ++steps;
    // The query now has eight rows, so more than eight steps show that the work is really split up
    // and not done in one early step.
    EXPECT_GT(steps, 8) << "one row's work a step";
    view.finishSort();
    EXPECT_EQ(shownKods(q.ZQuery1), (std::vector<int>{8, 7, 6, 3, 2, 1}));
    EXPECT_EQ(view.sorting(), std::make_pair(0, Qt::DescendingOrder));
    // Kods 1 and 7 are done, 3 and 6 pending and 2 aborted; 8 has no status and counts only in the
    // total.
    EXPECT_EQ(view.counts().all, 6);
    EXPECT_EQ(view.counts().done, 2);
    EXPECT_EQ(view.counts().pending, 2);
    // Going from a shown position to the query's row and back must end where it began, so both
    // directions were replaced together.
    for (int row = 0; row < view.rowCount(); ++row)
        EXPECT_EQ(view.viewRow(view.queryRow(row)), row);
}

// The list's own model: the sort runs from the event loop under the busy cursor, and a
// close or a new open before its first step leaves it nothing freed to read.
TEST_F(RowViewTest, ModelSortsFromTheEventLoopThroughACloseAndANewOpen)
{
    QueryTableModel model;
    model.setFormats(formats);
    model.setQuery(&q.ZQuery1);
    const auto shown = [&] {
        std::vector<int> kods;
        for (int row = 0; row < model.rowCount(); ++row)
            kods.push_back(q.ZQuery1kod.integerAt(model.queryRow(row)));
        return kods;
    };
    const std::vector<int> serverOrder = shown();
    // Connected before the sort starts, so that no signal is missed.
    QSignalSpy arranged(&model, &QueryTableModel::rowsArranged);
    model.sortBy(0, Qt::DescendingOrder);
    EXPECT_TRUE(model.arranging());
    EXPECT_EQ(shown(), serverOrder);
    // Stops the test when no cursor is set, because the next line reads through the pointer.
    ASSERT_TRUE(QApplication::overrideCursor());
    EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::WaitCursor);

    // Nothing has run the event loop since sortBy, so the sort is still waiting when its rows go
    // away. The model has to follow the close and the new open by itself, as no reload is called
    // on it.
    q.ZQuery1.Close();
    sql("INSERT INTO tovra_2007_nav_szamla_kuldes (kod) VALUES (7)");
    q.ZQuery1.Open();
    // Runs the event loop while waiting, which the sort needs to get on.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !model.arranging(); }));
    EXPECT_EQ(shown(), (std::vector<int>{7, 6, 5, 4, 3, 2, 1}));
    // The sort that was overtaken by the new open must not announce itself as well.
    EXPECT_EQ(arranged.count(), 1);
    EXPECT_FALSE(QApplication::overrideCursor());

    model.sortBy(0, Qt::AscendingOrder);
    // This time the query stays closed: the sort must still end, with no rows, keep its column and
    // order and take the busy cursor away.
    q.ZQuery1.Close();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !model.arranging(); }));
    EXPECT_EQ(model.rowView().rowCount(), 0);
    EXPECT_EQ(model.rowView().sorting(), std::make_pair(0, Qt::AscendingOrder));
    EXPECT_FALSE(QApplication::overrideCursor());
}

// The turn that ends a pass does not also show its rows: at a million rows each takes about
// as long as a turn may.
TEST_F(RowViewTest, ModelShowsAFinishedPassInATurnOfItsOwn)
{
    QueryTableModel model;
    model.setFormats(formats);
    model.setQuery(&q.ZQuery1);
    QSignalSpy arranged(&model, &QueryTableModel::rowsArranged);
    // This local hides the helper function of the same name, so the text is set by hand.
    FilterCriteria criteria;
    criteria.text = QStringLiteral("x");
    // A sort and a filter go through the same checks; the filter starts on the model that the
    // first round left sorted.
    const std::function<void()> starts[] = {[&] { model.sortBy(0, Qt::DescendingOrder); },
                                            [&] { model.startFilter(criteria); }};
    for (const auto& start : starts) {
        // Drops the signal of the round before, so that the counts below start from 0.
        arranged.clear();
        start();
        QCoreApplication::processEvents(); // the whole pass over a few rows
        EXPECT_TRUE(model.arranging());
        EXPECT_EQ(arranged.count(), 0);
        // The second turn puts the finished rows in place and sends the signal.
        QCoreApplication::processEvents();
        EXPECT_FALSE(model.arranging());
        EXPECT_EQ(arranged.count(), 1);
    }
}

