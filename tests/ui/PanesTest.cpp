/*
 * These tests check how the two text panes show a database value: its line breaks, NULL, values
 * over the memo capacity, and lines too long for the pane. They insert rows, load the form and
 * move the current row of a list, which makes the detail query run again and refill its pane. The
 * later tests also count what a move costs, in statements sent, fills of the pane and changes of
 * the scroll bars. Signal spies are attached or cleared only after loading, so that the first fill
 * is not counted.
 */
#include "UiTest.h"

#include <QApplication>
#include <QClipboard>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>

using PanesTest = UiTest;

TEST_F(PanesTest, FirstPaneTurnsEveryKindOfLineBreakIntoALine)
{
    // The E'' strings let the server create real CR and LF characters, one kind per row. All three
    // must read the same in the pane.
    sql("INSERT INTO tovra_2007_nav_szamla_kuldes (kod, inv_stat_response) VALUES"
        " (1, E'<a>\\r\\n<b/>\\r\\n</a>'), (2, E'<a>\\r<b/>\\r</a>'), (3, E'<a>\\n<b/>\\n</a>'), (4, NULL)");
    auto form = makeForm();
    form->onTick();
    const char* rows[] = {"CR LF", "lone CR", "lone LF"};
    for (int row = 0; row < 3; ++row) {
        SCOPED_TRACE(rows[row]);
        form->DBGrid1.setCurrentIndex(form->DBGrid1.model()->index(row, 0));
        EXPECT_EQ(form->DBMemo1.toPlainText(), "<a>\n<b/>\n</a>");
        EXPECT_EQ(form->DBMemo1.lineCount(), 3);
    }
    form->DBGrid1.setCurrentIndex(form->DBGrid1.model()->index(3, 0));
    EXPECT_TRUE(form->DBMemo1.toPlainText().isEmpty()) << "NULL";
    EXPECT_TRUE(seams.boxes.errors.isEmpty());
}

TEST_F(PanesTest, SecondPaneShowsTheErrorTextAndIsEmptyForNullOrNoRow)
{
    seedRows();
    auto form = makeForm();
    EXPECT_EQ(form->DBMemo2.toPlainText(), QString::fromUtf8("Első sor\nMásodik sor"));
    EXPECT_EQ(form->DBMemo2.lineCount(), 2) << "CR LF starts one new line";

    form->DBGrid2.setCurrentIndex(form->DBGrid2.model()->index(1, 0));
    EXPECT_TRUE(form->DBMemo2.toPlainText().isEmpty()) << "NULL";

    // An empty pane has two further causes here: a closed query, and an open one whose key 999
    // matches no row.
    form->ZQuery4.Close();
    EXPECT_TRUE(form->DBMemo2.toPlainText().isEmpty()) << "closed";
    form->ZQuery4.ParamByName("kod").setAsInteger(999);
    form->ZQuery4.Open();
    EXPECT_TRUE(form->DBMemo2.toPlainText().isEmpty()) << "no row";
}

TEST_F(PanesTest, LongLinesDoNotWrapAndEachLoadStartsAtTheBeginning)
{
    sql("INSERT INTO tovra_2007_nav_szamla_kuldes (kod, inv_stat_response) VALUES"
        " (1, repeat('x', 4000) || E'\\n' || repeat(E'sor\\n', 3000)), (2, 'rövid')");
    auto form = makeForm();
    form->show();
    form->onTick();
    TDBMemo& pane = form->DBMemo1;
    // The line of 4000 x, the 3000 "sor" lines and the empty line after the last break make 3002.
    EXPECT_EQ(pane.lineCount(), 3002) << "the long line stays one line";
    EXPECT_GT(pane.horizontalScrollBar()->maximum(), 2000 * QFontMetrics(pane.font()).horizontalAdvance('x'));
    EXPECT_GT(pane.horizontalScrollBar()->maximum(), 0);
    EXPECT_GT(pane.verticalScrollBar()->maximum(), 0);

    // Both bars are moved to their ends first, so that the zeros checked after going to the other
    // row and back can only come from the new load.
    pane.verticalScrollBar()->setValue(pane.verticalScrollBar()->maximum());
    pane.horizontalScrollBar()->setValue(pane.horizontalScrollBar()->maximum());
    form->DBGrid1.setCurrentIndex(form->DBGrid1.model()->index(1, 0));
    form->DBGrid1.setCurrentIndex(form->DBGrid1.model()->index(0, 0));
    EXPECT_EQ(pane.verticalScrollBar()->value(), 0);
    EXPECT_EQ(pane.horizontalScrollBar()->value(), 0);
    EXPECT_EQ(pane.cursorPosition(), 0);
}

TEST_F(PanesTest, TooLargeValueShowsANoteInstead)
{
    // The limit is inclusive: with a capacity of 100, the value of 101 characters is replaced by
    // the note and the one of exactly 100 is shown.
    seams.seams.memoCapacity = 100;
    sql("INSERT INTO tovra_2007_nav_szamla_kuldes (kod, inv_stat_response) VALUES"
        " (1, repeat('x', 101)), (2, repeat('y', 100))");
    auto form = makeForm();
    form->onTick();
    EXPECT_EQ(form->DBMemo1.toPlainText(), "(Text exceeds memo capacity)");
    form->DBGrid1.setCurrentIndex(form->DBGrid1.model()->index(1, 0));
    EXPECT_EQ(form->DBMemo1.toPlainText(), QString(100, 'y'));
}

TEST_F(PanesTest, PanesAreReadOnly)
{
    seedRows();
    auto form = makeForm();
    form->show();
    // The second pane is on the other page, which must be in front for the pane to take the focus
    // and the keys.
    form->PageControl1.setCurrentIndex(1);
    form->DBMemo2.setFocus();
    QTest::keyClicks(&form->DBMemo2, "abc");
    QTest::keyClick(&form->DBMemo2, Qt::Key_Delete);
    EXPECT_EQ(form->DBMemo2.toPlainText(), QString::fromUtf8("Első sor\nMásodik sor"));
}

TEST_F(PanesTest, NullTooLargeAndNormalValuesShowAndCopyWhatThePaneHolds)
{
    seams.seams.memoCapacity = 100;
    sql("INSERT INTO tovra_2007_nav_szamla_kuldes (kod, inv_stat_response) VALUES"
        " (1, NULL), (2, repeat('x', 101)), (3, E'<a>\\r\\n  <b>kész</b>\\r\\n</a>')");
    auto form = activeLoadedForm();
    TDBMemo& pane = form->DBMemo1;
    const char* const rows[] = {"", "(Text exceeds memo capacity)", "<a>\n  <b>kész</b>\n</a>"};
    for (int row = 0; row < 3; ++row) {
        SCOPED_TRACE(rows[row]);
        form->DBGrid1.setCurrentIndex(form->DBGrid1.model()->index(row, 0));
        const QString expected = QString::fromUtf8(rows[row]);
        EXPECT_EQ(pane.shownLines(), expected.split(u'\n'));
        pane.setFocus();
        QTest::keyClick(&pane, Qt::Key_End, Qt::ControlModifier);
        // The position counts bytes of the stored value, not characters on screen. The third text
        // is 23 bytes in UTF-8, with two for "é", and each of its two breaks was CR LF, so the end
        // is at 25.
        EXPECT_EQ(pane.cursorPosition(), QByteArray(rows[row]).size() + (row == 2 ? 2 : 0)) << "CR LF are two";
        // A known text is put on the clipboard first. Copying from the empty pane of the NULL row
        // must leave it there and not clear it.
        QApplication::clipboard()->setText(QStringLiteral("előző"));
        QTest::keyClick(&pane, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(&pane, Qt::Key_C, Qt::ControlModifier);
        EXPECT_EQ(QApplication::clipboard()->text(), row == 0 ? QStringLiteral("előző") : expected);
    }
}

TEST_F(PanesTest, EachMoveSendsOnePingAndOneDetailAndFillsThePaneOnce)
{
    sql("INSERT INTO tovra_2007_nav_szamla_kuldes (kod, inv_stat_response) VALUES"
        " (1, 'egy'), (2, NULL), (3, repeat('<x>három</x>', 400)), (4, 'négy')");
    auto form = activeLoadedForm();
    TDBMemo& pane = form->DBMemo1;
    QSignalSpy fills(&pane, &TextView::textChanged);
    form->DBGrid1.setFocus();
    for (int row = 1; row < 4; ++row) {
        SCOPED_TRACE(row);
        fills.clear();
        const auto before = mark();
        QTest::keyClick(&form->DBGrid1, Qt::Key_Down);
        // A second fill put off to the event loop would arrive here and be counted.
        QCoreApplication::processEvents();
        const std::vector<Sent> sent = sentSince(before);
        // A ping is a statement with empty text. It is counted apart because the steps compared
        // below do not list it.
        const auto pings = std::count_if(sent.begin(), sent.end(), [](const Sent& s) {
            return s.kind == Sent::Statement && s.text.empty();
        });
        EXPECT_EQ(pings, 1);
        EXPECT_EQ(steps(sent), std::vector<std::string>{"response " + std::to_string(row + 1)});
        EXPECT_EQ(fills.count(), 1);
    }

    // A reopen that fails leaves the pane empty, filled once.
    sql("ALTER TABLE tovra_2007_nav_szamla_kuldes RENAME COLUMN inv_stat_response TO valasz");
    fills.clear();
    QTest::keyClick(&form->DBGrid1, Qt::Key_Up);
    EXPECT_EQ(seams.boxes.errors.size(), 1);
    EXPECT_TRUE(pane.toPlainText().isEmpty());
    EXPECT_TRUE(pane.shownLines().join("").isEmpty());
    QCoreApplication::processEvents();
    EXPECT_EQ(fills.count(), 1);
    EXPECT_TRUE(pane.toPlainText().isEmpty());
}

// Answers with equal line counts and widths need the same scroll ranges, so a refill must not
// shrink the ranges and grow them again on the way.
TEST_F(PanesTest, MovesBetweenAnswersOfTheSameShapeLeaveThePanesScrollBarsAlone)
{
    // Thirty lines, each wider than the pane: both scroll bars have a range to keep.
    sql("INSERT INTO tovra_2007_nav_szamla_kuldes (kod, inv_stat_response)"
        " SELECT g, repeat(repeat('<x>válasz</x>', 60) || chr(10), 30) FROM generate_series(1, 4) g");
    auto form = activeLoadedForm();
    // Pending layout work is finished before the spies are attached; otherwise the ranges set by
    // the first load would count as changes.
    QCoreApplication::processEvents();
    TDBMemo& pane = form->DBMemo1;
    ASSERT_GT(pane.horizontalScrollBar()->maximum(), 0);
    ASSERT_GT(pane.verticalScrollBar()->maximum(), 0);
    QSignalSpy widths(pane.horizontalScrollBar(), &QScrollBar::rangeChanged);
    QSignalSpy heights(pane.verticalScrollBar(), &QScrollBar::rangeChanged);
    form->DBGrid1.setFocus();
    for (int row = 1; row < 4; ++row) {
        QTest::keyClick(&form->DBGrid1, Qt::Key_Down);
        QCoreApplication::processEvents();
    }
    // Shows that the moves did take place, so the zero counts below mean something.
    EXPECT_EQ(form->DBGrid1.currentIndex().row(), 3);
    EXPECT_EQ(widths.count(), 0);
    EXPECT_EQ(heights.count(), 0);
}
