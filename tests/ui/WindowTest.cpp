/*
 * Checks the main form from the outside: its geometry, tab switching, splitter, resizing and
 * keyboard focus. Each test gets its own form from the UiTest fixture, drives it with synthetic
 * mouse and key events or direct calls, then reads the state of the public child controls. Pixel
 * expectations go through metrics::scaled, so they follow the display scale. Tests that must prove
 * no query ran take a mark() first and expect sentSince() to return nothing afterwards.
 */
#include "UiTest.h"

#include "controls/Metrics.h"

#include <QApplication>
#include <QHeaderView>
#include <QMouseEvent>
#include <QTabBar>
#include <QTest>

namespace {

// Drags `splitter` by `dy` pixels; with `escape`, Esc is pressed before the release.
void drag(TSplitter& splitter, int dy, bool escape = false)
{
    const QPointF local(5, 1);
    // Taken once, before the press. The move and release are offset from this point, so dy stays a
    // screen distance even if the splitter shifts under the cursor during the drag.
    const QPointF global = splitter.mapToGlobal(local);
    const QPointF moved = global + QPointF(0, dy);
    QMouseEvent press(QEvent::MouseButtonPress, local, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&splitter, &press);
    // A move reports no button as its cause, while the held left button appears in the buttons
    // state; that state is what marks it as a drag.
    QMouseEvent move(QEvent::MouseMove, local + QPointF(0, dy), moved, Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&splitter, &move);
    if (escape) {
        QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        // Sent to the window directly, so it doesn't depend on which widget has focus. The release
        // still follows, which shows that a cancelled drag isn't applied by it.
        QApplication::sendEvent(splitter.window(), &esc);
    }
    QMouseEvent release(QEvent::MouseButtonRelease, local + QPointF(0, dy), moved, Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QApplication::sendEvent(&splitter, &release);
}

} // namespace

using WindowTest = UiTest;

TEST_F(WindowTest, CaptionTabsSizeAndStartingFocus)
{
    auto form = makeForm();
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    EXPECT_EQ(form->windowTitle(), "Verolita");
    ASSERT_EQ(form->PageControl1.count(), 2);
    EXPECT_EQ(form->PageControl1.tabText(0), QString::fromUtf8("NAV hibás küldemények"));
    EXPECT_EQ(form->PageControl1.tabText(1), QString::fromUtf8("NAV onlineszámla küldő program hibanapló"));
    EXPECT_EQ(form->PageControl1.currentIndex(), 0);
    const int band = metrics::scaled(3);
    EXPECT_EQ(form->PageControl1.geometry(), QRect(band, band, metrics::scaled(624), metrics::scaled(388)));
    EXPECT_EQ(form->DBGrid1.height(), metrics::scaled(137));
    EXPECT_EQ(form->Splitter1.geometry().top(), metrics::scaled(137));
    // The splitter takes the two units between 137 and 139.
    EXPECT_EQ(form->DBMemo1.geometry().top(), metrics::scaled(139));
    // QRect::bottom() is top + height - 1, so this means the pane reaches the last pixel row of
    // the sheet.
    EXPECT_EQ(form->DBMemo1.geometry().bottom(), form->TabSheet1.height() - 1);
    EXPECT_EQ(form->DBGrid1.font().pixelSize(), metrics::scaled(13));
    EXPECT_EQ(form->DBGrid1.horizontalHeader()->font().pixelSize(), metrics::scaled(11));
    EXPECT_EQ(form->PageControl1.tabBar()->font().pixelSize(), metrics::scaled(11));
    EXPECT_EQ(QApplication::focusWidget(), form->PageControl1.tabBar());
    EXPECT_EQ(form->Splitter1.cursor().shape(), Qt::SplitVCursor);
}

TEST_F(WindowTest, SwitchingTabsRunsNoQueryAndKeepsEachListsRow)
{
    seedRows();
    auto form = makeForm();
    form->show();
    form->onTick();
    // Puts the second list on row 1 while the first stays on row 0, so a mix-up between the two
    // lists would show.
    form->DBGrid2.setCurrentIndex(form->DBGrid2.model()->index(1, 0));

    // Taken after onTick() and the row change, so only traffic from the tab switches counts.
    const auto m = mark();
    for (int tab : {1, 0, 1, 0})
        form->PageControl1.setCurrentIndex(tab);
    // The loop ends on tab 0, so Right has a tab to move to.
    QTest::keyClick(form->PageControl1.tabBar(), Qt::Key_Right);
    QCoreApplication::processEvents();
    EXPECT_EQ(form->PageControl1.currentIndex(), 1);
    EXPECT_TRUE(sentSince(m).empty());
    EXPECT_EQ(form->ZQuery1.RecNo(), 0);
    EXPECT_EQ(form->ZQuery3.RecNo(), 1);
    EXPECT_EQ(form->DBGrid2.currentIndex().row(), 1);
}

TEST_F(WindowTest, SplitterKeepsTheListWithinLimitsClosesAndReopensIt)
{
    auto form = makeForm();
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    TTabSheet& page = form->TabSheet1;
    const int start = metrics::scaled(137);
    // Largest list height: 32 scaled units stay below it, shared by the splitter (2) and the memo.
    const int high = page.height() - metrics::scaled(32);

    drag(form->Splitter1, -40);
    EXPECT_EQ(page.topHeight(), start - 40);
    drag(form->Splitter1, 40, /*escape=*/true);
    EXPECT_EQ(page.topHeight(), start - 40) << "Esc cancels the drag";
    drag(form->Splitter1, 1000);
    EXPECT_EQ(page.topHeight(), high);
    EXPECT_EQ(form->DBMemo1.height(), page.height() - high - metrics::scaled(2));
    drag(form->Splitter1, -1000);
    EXPECT_EQ(page.topHeight(), 0) << "released at the smallest height";
    EXPECT_FALSE(form->DBGrid1.isVisible());
    // The closed list starts from 0, so the drag distance is the new height.
    drag(form->Splitter1, 80);
    EXPECT_EQ(page.topHeight(), 80);
    EXPECT_TRUE(form->DBGrid1.isVisible());
    // 80 - 60 leaves 20, which is under the minimum, so the list closes instead of staying at 20.
    drag(form->Splitter1, -60);
    EXPECT_EQ(page.topHeight(), 0);
    drag(form->Splitter1, 10);
    EXPECT_EQ(page.topHeight(), 0) << "dragged to less than the minimum";
}

TEST_F(WindowTest, ListKeepsItsHeightWhenTheWindowIsResized)
{
    auto form = makeForm();
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    const int list = metrics::scaled(137);
    // A window of 100 units is shorter than the 137-unit list, so no room is left for the memo.
    form->resize(form->width(), metrics::scaled(100));
    QCoreApplication::processEvents();
    EXPECT_EQ(form->height(), metrics::scaled(100)) << "no minimum height";
    EXPECT_EQ(form->DBGrid1.height(), list);
    EXPECT_FALSE(form->DBMemo1.isVisible());

    form->resize(form->width() + 200, metrics::scaled(600));
    QCoreApplication::processEvents();
    EXPECT_EQ(form->DBGrid1.height(), list);
    EXPECT_EQ(form->DBGrid1.width(), form->TabSheet1.width());
    EXPECT_TRUE(form->DBMemo1.isVisible());
    EXPECT_EQ(form->DBMemo1.height(), form->TabSheet1.height() - list - metrics::scaled(2));
}

TEST_F(WindowTest, CtrlTabCyclesTheTabsFromTheStripAndFromAPane)
{
    auto form = makeForm();
    form->show();
    form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    // Looked up afresh for each key press, because switching tabs may move the focus. It needs the
    // active window awaited above, as focusWidget() is null without one.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab, Qt::ControlModifier);
    EXPECT_EQ(form->PageControl1.currentIndex(), 1);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab, Qt::ControlModifier);
    EXPECT_EQ(form->PageControl1.currentIndex(), 0) << "wraps around";

    form->DBMemo1.setFocus();
    // Qt reports Shift+Tab as Key_Backtab. Going back from tab 0 wraps to tab 1.
    QTest::keyClick(&form->DBMemo1, Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(form->PageControl1.currentIndex(), 1);
}

TEST_F(WindowTest, KeyboardFocusGoesFromTheStripToTheListAndThePane)
{
    seedRows();
    auto form = activeLoadedForm();
    QWidget* strip = form->PageControl1.tabBar();
    ASSERT_EQ(QApplication::focusWidget(), strip);

    QTest::keyClick(strip, Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), &form->DBGrid1);
    strip->setFocus();
    // Stepping back from the strip lands on the memo, and Tab from the memo returns to the strip,
    // so the focus chain is closed.
    QTest::keyClick(strip, Qt::Key_Backtab);
    EXPECT_EQ(QApplication::focusWidget(), &form->DBMemo1);
    QTest::keyClick(&form->DBMemo1, Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), strip);
}

TEST_F(WindowTest, NeitherTypingInAListNorClosingItMovesItsRow)
{
    seedRows();
    auto form = activeLoadedForm();
    form->DBGrid1.setFocus();

    const auto m = mark();
    // Qt item views normally treat typed characters as a search that moves the current row; here
    // the row must stay put.
    QTest::keyClicks(&form->DBGrid1, "2k");
    drag(form->Splitter1, -1000); // hides the focused list
    EXPECT_FALSE(form->DBGrid1.isVisible());
    EXPECT_EQ(form->ZQuery1.RecNo(), 0);
    EXPECT_TRUE(sentSince(m).empty());
    EXPECT_NE(QApplication::focusWidget(), &form->DBGrid1) << "the focus leaves the hidden list";
}
