/*
 * Exercises the two record lists of the form, DBGrid1 and DBGrid2, through a real Qt window and a
 * database that the tests fill with SQL. Most tests insert rows, build the form, open the
 * submissions with onTick(), then compare what the model, the query position or the painted pixels
 * show. DBGrid2 needs no tick, because its query is already open when the form is built, so its
 * rows must be inserted before makeForm(). Row moves are checked from both ends: the record number
 * the query reaches, and the statements sent since a mark(). Painting is checked by grabbing
 * widgets into images and by recording which region was repainted.
 */
#include "UiTest.h"

#include "controls/Metrics.h"
#include "PaintedRegion.h"

#include <QApplication>
#include <QHeaderView>
#include <QPainter>
#include <QScreen>
#include <QScrollBar>
#include <QSignalSpy>
#include <QStyleOptionSlider>
#include <QTest>
#include <QWheelEvent>

#include <set>

namespace {

// One expected column. displayWidth counts characters, measured as the digit 0 in the cell font,
// and right tells whether the cells are right-aligned.
struct Column {
    const char* title;
    int displayWidth;
    bool right;
};

// Titles, order, widths and alignment of a list whose query is open.
void expectColumns(TDBGrid& grid, const std::vector<Column>& columns)
{
    const QAbstractItemModel& model = *grid.model();
    // A mismatch returns from this helper alone and the calling test goes on; the return keeps the
    // loop from asking for columns that don't exist.
    ASSERT_EQ(model.columnCount(), int(columns.size()));
    const QFontMetrics cell(grid.font());
    const QFontMetrics title(grid.horizontalHeader()->font());
    for (int i = 0; i < int(columns.size()); ++i) {
        const Column& c = columns[size_t(i)];
        SCOPED_TRACE(c.title);
        EXPECT_EQ(model.headerData(i, Qt::Horizontal).toString(), c.title);
        // The wider of contents and title wins, then a scaled margin of 4 is added. For
        // {"letrejott_datum", 10}, ten digits compete with a title of fifteen letters, so a long
        // title is not cut off by a narrow field. Cells and titles are measured with their own
        // fonts.
        const int expected = qMax(c.displayWidth * cell.horizontalAdvance('0'), title.horizontalAdvance(c.title))
                             + metrics::scaled(4);
        EXPECT_EQ(grid.columnWidth(i), expected);
        const auto align = Qt::Alignment(model.index(0, i).data(Qt::TextAlignmentRole).toInt());
        EXPECT_EQ(bool(align & Qt::AlignRight), c.right);
        // Titles stay left-aligned even above right-aligned numbers, so this check does not depend
        // on c.right.
        const auto titleAlign = Qt::Alignment(model.headerData(i, Qt::Horizontal, Qt::TextAlignmentRole).toInt());
        EXPECT_TRUE(titleAlign & Qt::AlignLeft);
    }
}

} // namespace

using ListsTest = UiTest;

TEST_F(ListsTest, ColumnsFollowTheFieldListWithDisplayWidths)
{
    seedRows();
    auto form = makeForm();
    form->onTick();
    expectColumns(form->DBGrid1, {{"kod", 10, true},
                                  {"adoszam", 20, false},
                                  {"bizonylatszam", 30, false},
                                  {"letrejott_datum", 10, false},
                                  {"letrejott_ido", 10, false},
                                  {"fej_kod", 10, true},
                                  {"invoice_status", 15, false},
                                  {"query_timestamp", 18, false},
                                  {"nev", 60, false}});
    expectColumns(form->DBGrid2, {{"kod", 12, true}, {"adoszam", 17, false}, {"esemeny_timestamp", 21, false},
                                  {"nev", 25, false}});
    // The model's marked row and the view's current index are separate values; both must be on the
    // first row once the query is open.
    EXPECT_EQ(form->DBGrid1.tableModel().currentRow(), 0);
    EXPECT_EQ(form->DBGrid1.currentIndex().row(), 0);
}

// Tells two states apart. A closed query gives a single placeholder column, while an open query
// without rows keeps its real four columns. Both still show one blank row.
TEST_F(ListsTest, ClosedListShowsOneUntitledColumnAndOneEmptyRowWithoutMark)
{
    auto form = makeForm(); // the error log is open but empty; the submissions wait for a tick
    TDBGrid& closed = form->DBGrid1;
    EXPECT_EQ(closed.model()->columnCount(), 1);
    EXPECT_EQ(closed.model()->rowCount(), 1);
    EXPECT_EQ(closed.columnWidth(0), metrics::scaled(64));
    EXPECT_TRUE(closed.model()->headerData(0, Qt::Horizontal).toString().isEmpty());
    EXPECT_TRUE(closed.model()->index(0, 0).data().toString().isEmpty());
    // The blank row counts in rowCount() but is no record, so the current row is -1 and not 0.
    EXPECT_EQ(closed.tableModel().currentRow(), -1);

    TDBGrid& empty = form->DBGrid2;
    EXPECT_EQ(empty.model()->columnCount(), 4);
    EXPECT_EQ(empty.model()->rowCount(), 1);
    EXPECT_TRUE(empty.model()->index(0, 0).data().toString().isEmpty());
    EXPECT_EQ(empty.tableModel().currentRow(), -1);
}

TEST_F(ListsTest, CellTexts)
{
    seedRows();
    // The doubled backslashes leave \r and \n for the server's E'' string to turn into real line
    // breaks. The CR LF pair must become one blank, not two, which gives "SZ 2024 7".
    sql("UPDATE tovra_2007_nav_szamla_kuldes SET bizonylatszam = E'SZ\\r\\n2024\\n7' WHERE kod = 2");
    auto form = makeForm();
    form->onTick();
    QueryTableModel& model = form->DBGrid1.tableModel();
    // Fixed formats make the expected texts independent of the regional settings of the machine
    // running the test.
    model.setFormats({"yyyy.MM.dd", "H:mm:ss"});
    // Row and column are zero-based, and columns follow the order expected in
    // ColumnsFollowTheFieldListWithDisplayWidths: 3 is letrejott_datum, 7 is query_timestamp, 8 is
    // nev.
    struct Row {
        const char* name;
        int row;
        int column;
        const char* text;
    } rows[] = {
        {"date-time at midnight: the date alone", 0, 7, "2024.03.05"},
        {"one second past midnight", 1, 7, "2024.03.05 0:00:01"},
        {"integer", 0, 5, "12345"},
        {"negative integer", 1, 5, "-5"},
        {"date", 0, 3, "2024.03.05"},
        {"time", 0, 4, "14:07:09"},
        {"string with accents, looked up by tax number", 0, 8, "Kovács és Társa Kft."},
        {"line breaks in a string read as blanks: one line", 1, 2, "SZ 2024 7"},
        {"NULL string", 1, 1, ""},
        {"NULL date", 1, 3, ""},
        {"NULL time", 1, 4, ""},
        {"NULL looked-up name", 1, 8, ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(model.index(row.row, row.column).data().toString(), QString::fromUtf8(row.text));
    }
}

TEST_F(ListsTest, DatesBeyondTheCalendarShowTheServersTextNotDayZero)
{
    // Rows 1 to 3 hold infinities and years above 9999, which must appear as the server writes
    // them. Row 4 holds the edges that still go through the display format: 9999-12-31 becomes
    // 9999.12.31, and year 1 keeps its four digits.
    sql("INSERT INTO tovra_2007_nav_szamla_kuldes (kod, letrejott_datum, query_timestamp) VALUES"
        " (1, 'infinity', '-infinity'), (2, '-infinity', 'infinity'),"
        " (3, '10000-01-01', '12345-06-07 08:09:10'), (4, '9999-12-31', '0001-01-01 00:00:01')");
    auto form = makeForm();
    form->onTick();
    QueryTableModel& model = form->DBGrid1.tableModel();
    model.setFormats({"yyyy.MM.dd", "H:mm:ss"});
    const char* expected[][2] = {{"infinity", "-infinity"},
                                 {"-infinity", "infinity"},
                                 {"10000-01-01", "12345-06-07 08:09:10"},
                                 {"9999.12.31", "0001.01.01 0:00:01"}};
    for (int row = 0; row < 4; ++row) {
        SCOPED_TRACE(row);
        EXPECT_EQ(model.index(row, 3).data().toString().toStdString(), expected[row][0]);
        EXPECT_EQ(model.index(row, 7).data().toString().toStdString(), expected[row][1]);
    }
}

TEST_F(ListsTest, TimesShowWholeSecondsWithoutTimeZoneInTheSystemFormat)
{
    seedRows();
    auto form = makeForm();
    form->onTick();
    const QString time = form->DBGrid1.model()->index(0, 4).data().toString();
    // The seeded time is 14:07:09. Just the minutes and seconds are looked for, since a system
    // format may write the hour as 2 or 14.
    EXPECT_TRUE(time.contains("07") && time.contains("09")) << time.toStdString();
    EXPECT_FALSE(time.contains("UTC") || time.contains("GMT")) << time.toStdString();
}

// A change of the regional settings reaches the list as a locale change: it takes the system's
// formats again and shows its dates anew.
TEST_F(ListsTest, LocaleChangeReadsTheSystemFormatsAgain)
{
    seedRows();
    auto form = makeForm();
    form->onTick();
    TDBGrid& grid = form->DBGrid1;
    // Quoted words make formats no system would use, so the later checks can't pass unless the
    // event really replaced them.
    grid.tableModel().setFormats({"'nap' d", "'óra' H"});
    ASSERT_EQ(grid.model()->index(0, 3).data().toString(), QString::fromUtf8("nap 5"));
    // Created after setFormats(), so the count covers signals from the locale change alone.
    // sendEvent() delivers at once, so no event loop has to run before the checks.
    QSignalSpy repainted(grid.model(), &QAbstractItemModel::dataChanged);

    QEvent change(QEvent::LocaleChange);
    QCoreApplication::sendEvent(&grid, &change);
    const DisplayFormats system = DisplayFormats::fromSystem();
    EXPECT_EQ(grid.tableModel().formats().shortDate, system.shortDate);
    EXPECT_EQ(grid.tableModel().formats().longTime, system.longTime);
    EXPECT_EQ(grid.model()->index(0, 3).data().toString(), QDate(2024, 3, 5).toString(system.shortDate));
    EXPECT_EQ(repainted.size(), 1) << "the cells in view are drawn again";
}

TEST_F(ListsTest, MovesInTheListMoveTheQueryAndReloadThePane)
{
    seedRows();
    auto form = activeLoadedForm();
    TDBGrid& grid = form->DBGrid2;
    // The page has to be in front before setFocus(), as a hidden widget can't take the focus.
    form->PageControl1.setCurrentIndex(1);
    grid.setFocus();
    ASSERT_TRUE(grid.hasFocus());

    // Taken after loading and focusing, so the statements compared at the end come from the moves
    // below.
    const auto m = mark();
    QTest::keyClick(&grid, Qt::Key_Down);
    EXPECT_EQ(form->ZQuery3.RecNo(), 1);
    QTest::keyClick(&grid, Qt::Key_Down); // on the last row: no row is added, nothing runs
    QTest::keyClick(&grid, Qt::Key_Tab);
    EXPECT_EQ(form->ZQuery3.RecNo(), 1);
    // Tab on the last row stayed there; Backtab goes one row up, so Tab steps by rows here.
    QTest::keyClick(&grid, Qt::Key_Backtab);
    EXPECT_EQ(form->ZQuery3.RecNo(), 0);
    EXPECT_TRUE(grid.hasFocus()) << "Tab moves inside the list";
    QTest::keyClick(&grid, Qt::Key_End, Qt::ControlModifier);
    EXPECT_EQ(form->ZQuery3.RecNo(), 1);
    // An angle delta of 120 is one notch of a standard wheel, and positive means up. The event
    // goes to the viewport, where a scroll area receives its wheel input.
    QWheelEvent wheelUp(QPointF(20, 20), grid.viewport()->mapToGlobal(QPointF(20, 20)), {}, {0, 120}, Qt::NoButton,
                        Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(grid.viewport(), &wheelUp);
    EXPECT_EQ(form->ZQuery3.RecNo(), 0) << "a wheel notch moves one row";
    // One reload per real move: Down to key 8, Backtab to 7, Ctrl+End to 8, wheel to 7. The second
    // Down and the Tab leave no entry because the row did not change.
    EXPECT_EQ(steps(sentSince(m)),
              (std::vector<std::string>{"errortext 8", "errortext 7", "errortext 8", "errortext 7"}));
    EXPECT_EQ(grid.currentIndex().row(), 0);
    EXPECT_TRUE(seams.boxes.errors.isEmpty());
}

TEST_F(ListsTest, FailedReloadIsReportedAndTheListKeepsItsNewRow)
{
    seedRows();
    auto form = makeForm();
    form->show();
    form->onTick();
    // Renamed after the list has loaded, so the list keeps its rows and the reload for the newly
    // chosen row is what fails.
    sql("ALTER TABLE tovra_2007_nav_szamla_kuldes RENAME COLUMN inv_stat_response TO valasz");

    form->DBGrid1.setFocus();
    QTest::keyClick(&form->DBGrid1, Qt::Key_Down);
    // Must stop the test on a mismatch, because the next line reads the first element.
    ASSERT_EQ(seams.boxes.errors.size(), 1);
    EXPECT_TRUE(seams.boxes.errors[0].startsWith("SQL Error: ")) << seams.boxes.errors[0].toStdString();
    EXPECT_EQ(form->ZQuery1.RecNo(), 1);
    EXPECT_EQ(form->DBGrid1.currentIndex().row(), 1);
    EXPECT_FALSE(form->ZQuery2.Active());
    EXPECT_TRUE(form->DBMemo1.toPlainText().isEmpty());
}

namespace {

// Whether the indicator column draws something dark in `row`'s section.
bool marked(TDBGrid& grid, int row)
{
    QHeaderView* indicator = grid.verticalHeader();
    const QImage image = indicator->viewport()->grab().toImage();
    const int top = indicator->sectionViewportPosition(row);
    const int height = indicator->sectionSize(row);
    for (int y = top + 2; y < top + height - 2; ++y) {
        for (int x = 2; x < image.width() - 2; ++x) {
            if (qGray(image.pixel(x, y)) < 80)
                return true;
        }
    }
    return false;
}

} // namespace

TEST_F(ListsTest, IndicatorMarksTheCurrentRowOnly)
{
    seedRows();
    auto form = makeForm();
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    EXPECT_FALSE(marked(form->DBGrid1, 0)) << "closed list";
    form->onTick();
    EXPECT_TRUE(marked(form->DBGrid1, 0));
    EXPECT_FALSE(marked(form->DBGrid1, 1));
    // Moves through the view rather than the query; the mark has to follow this way too.
    form->DBGrid1.setCurrentIndex(form->DBGrid1.model()->index(1, 0));
    EXPECT_FALSE(marked(form->DBGrid1, 0));
    EXPECT_TRUE(marked(form->DBGrid1, 1));
}

TEST_F(ListsTest, RowMarksAreDrawnForTheRowsInViewOnly)
{
    sql("INSERT INTO tovra_2007_nav_hiba (kod, hiba) SELECT n, 'hiba ' || n FROM generate_series(1, 5000) n");
    auto form = makeForm();
    form->show();
    form->PageControl1.setCurrentIndex(1);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    TDBGrid& grid = form->DBGrid2;
    std::set<int> asked;
    // The callback records each row it is asked to draw, and darkens row 2 alone, so marked() can
    // tell whether its painting arrives in the right section.
    grid.setRowMarks([&](QPainter& painter, const QRect& rect, int row) {
        asked.insert(row);
        if (row == 2)
            painter.fillRect(rect, Qt::black);
    });
    EXPECT_TRUE(marked(grid, 2));
    EXPECT_FALSE(marked(grid, 3));
    ASSERT_FALSE(asked.empty());
    EXPECT_EQ(*asked.begin(), 0);
    // The set is sorted, so its ends are the lowest and highest rows asked for. With 5000 rows the
    // view is full and rowAt() finds a real row at the bottom pixel.
    EXPECT_EQ(*asked.rbegin(), grid.rowAt(grid.viewport()->height() - 1));

    asked.clear();
    QTest::keyClick(&grid, Qt::Key_End, Qt::ControlModifier);
    // Forces the header to paint after the jump, as asked is filled only while painting. Row 4999
    // is the last of 5000, counted from zero.
    grid.verticalHeader()->viewport()->grab();
    ASSERT_FALSE(asked.empty());
    EXPECT_EQ(*asked.rbegin(), 4999);
    EXPECT_GE(*asked.begin(), grid.rowAt(0));
}

TEST_F(ListsTest, ThumbDraggedAwayTakesTheCurrentRowAlongOnRelease)
{
    sql("INSERT INTO tovra_2007_nav_hiba (kod, hiba) SELECT n, 'hiba ' || n FROM generate_series(1, 200) n");
    auto form = makeForm();
    form->show();
    form->PageControl1.setCurrentIndex(1);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    QScrollBar* bar = form->DBGrid2.verticalScrollBar();

    const auto m = mark();
    bar->setSliderDown(true);
    // The bar counts in rows. The view must show no more than 80 of the 200 rows, or 120 would lie
    // beyond the bar's maximum and be cut down.
    for (int value : {40, 80, 120})
        bar->setValue(value);
    EXPECT_EQ(form->ZQuery3.RecNo(), 0) << "nothing moves while the thumb is held";
    bar->setSliderDown(false);
    // Row 0 has been scrolled out above, so the first row in view becomes current: index 120,
    // whose key is 121. The three steps cause a single reload, on release.
    EXPECT_EQ(form->ZQuery3.RecNo(), 120);
    EXPECT_EQ(steps(sentSince(m)), std::vector<std::string>{"errortext 121"});
    EXPECT_EQ(form->DBMemo2.toPlainText(), "hiba 121");
}

namespace {

// Rectangle of one part of the bar, in the bar's own coordinates, as its style lays it out. The
// option is filled by hand because QScrollBar::initStyleOption() is protected; its range, value
// and steps must match the bar's, or the handle would be computed elsewhere.
QRect barPart(QScrollBar& bar, QStyle::SubControl part)
{
    QStyleOptionSlider option;
    option.initFrom(&bar);
    option.orientation = bar.orientation();
    option.minimum = bar.minimum();
    option.maximum = bar.maximum();
    option.sliderPosition = option.sliderValue = bar.value();
    option.pageStep = bar.pageStep();
    option.singleStep = bar.singleStep();
    option.upsideDown = bar.invertedAppearance();
    option.subControls = QStyle::SC_All;
    return bar.style()->subControlRect(QStyle::CC_ScrollBar, &option, part, &bar);
}

} // namespace

// A long list scrolled by a row moves the scroll bar's handle by less than a pixel: the bar
// repaints what changed, and what the window shows is always what the bar would draw afresh.
TEST_F(ListsTest, ScrollBarRepaintsOnlyWhatChanged)
{
    sql("INSERT INTO tovra_2007_nav_hiba (kod, hiba) SELECT n, 'hiba ' || n FROM generate_series(1, 5000) n");
    auto form = makeForm();
    form->show();
    form->PageControl1.setCurrentIndex(1);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    form->onTick();
    QScrollBar& bar = *form->DBGrid2.verticalScrollBar();
    // Guarantees many more steps than the bar has pixels. With 400 pixels for 4000 steps, about
    // ten neighbouring values share one handle position, so the search below finds a pair.
    ASSERT_GT(bar.maximum(), 4000);
    // A value whose next one leaves the handle in place.
    int middle = bar.maximum() / 2;
    // Moves the bar as a side effect, which is why the value is set back to 0 and pending repaints
    // are flushed before the cases start.
    const auto handleAt = [&](int value) {
        bar.setValue(value);
        return barPart(bar, QStyle::SC_ScrollBarSlider);
    };
    while (handleAt(middle) != handleAt(middle + 1))
        ++middle;
    bar.setValue(0);
    QApplication::processEvents();

    // The order matters: each case starts from the value the previous one left. The arrows change
    // when the bar leaves an end, so the first case repaints one arrow, and the step from middle
    // to middle + 1 repaints nothing.
    const struct {
        const char* move;
        int value;
        QStyle::SubControl painted; // SC_None: nothing, SC_All: the whole bar
    } cases[] = {
        {"a row down from the top: only the arrow of the end left", 1, QStyle::SC_ScrollBarSubLine},
        {"to the middle", middle, QStyle::SC_All},
        {"a row further, the handle where it was", middle + 1, QStyle::SC_None},
        {"to the last row", bar.maximum(), QStyle::SC_All},
        {"a row up from the end", bar.maximum() - 1, QStyle::SC_ScrollBarAddLine},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.move);
        // Recording starts before the value changes, and processEvents() delivers the resulting
        // paint. A new recorder per case keeps regions from adding up.
        PaintedRegion painted(bar);
        bar.setValue(c.value);
        QApplication::processEvents();
        if (c.painted == QStyle::SC_None)
            EXPECT_TRUE(painted.region.isEmpty());
        else if (c.painted == QStyle::SC_All)
            EXPECT_EQ(painted.region, QRegion(bar.rect()));
        else
            EXPECT_EQ(painted.region, QRegion(barPart(bar, c.painted)));
        const QRect onScreen(bar.mapTo(form.get(), QPoint()), bar.size());
        // Reads the pixels really on screen, the sum of all partial repaints so far, using
        // coordinates relative to the form's window.
        const QImage shown = form->screen()->grabWindow(form->winId(), onScreen.x(), onScreen.y(), onScreen.width(),
                                                         onScreen.height()).toImage();
        // grab() draws the whole bar afresh, so it has to come after the region checks. Both
        // images are brought to one format because images of different formats don't compare
        // equal.
        EXPECT_EQ(shown.convertToFormat(QImage::Format_RGB32), bar.grab().toImage().convertToFormat(QImage::Format_RGB32));
    }
}
