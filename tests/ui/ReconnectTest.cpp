#include "UiTest.h"

#include <QTest>

// The server goes away under a loaded window.
class ReconnectTest : public OwnClusterTest<UiTest> {
protected:
    void SetUp() override
    {
        UiTest::SetUp();
        sql("INSERT INTO tovra_2007_nav_szamla_kuldes (kod) VALUES (1), (2);"
            "INSERT INTO tovra_2007_nav_hiba (kod, hiba) VALUES (7, 'hét'), (8, 'nyolc');");
    }
};

TEST_F(ReconnectTest, MoveAfterTheServerWentAwayClosesBothListsAndTheTimerBringsThemBack)
{
    auto form = makeForm();
    form->show();
    form->onTick();
    ASSERT_TRUE(form->ZQuery1.Active());
    own.stop();

    form->PageControl1.setCurrentIndex(1);
    form->DBGrid2.setFocus();
    QTest::keyClick(&form->DBGrid2, Qt::Key_Down);
    EXPECT_EQ(seams.boxes.errors, QStringList{"PingServer error!"});
    for (TDBGrid* grid : {&form->DBGrid1, &form->DBGrid2}) {
        EXPECT_EQ(grid->model()->columnCount(), 1) << "closed state";
        EXPECT_EQ(grid->tableModel().currentRow(), -1);
    }
    EXPECT_TRUE(form->DBMemo2.toPlainText().isEmpty());

    form->onTick(); // still down: one more box, nothing else
    EXPECT_EQ(seams.boxes.errors.size(), 2);

    own.start();
    form->onTick();
    EXPECT_EQ(seams.boxes.errors.size(), 2);
    EXPECT_TRUE(form->ZQuery1.Active());
    EXPECT_TRUE(form->ZQuery3.Active()) << "the error log comes back with the submissions";
    EXPECT_EQ(form->DBGrid2.model()->rowCount(), 2);
    EXPECT_EQ(form->DBMemo2.toPlainText(), QString::fromUtf8("hét"));
    EXPECT_EQ(form->PageControl1.currentIndex(), 1) << "the tick leaves the selected tab alone";
}

// A click whose reload finds the server gone, and the server back while its box is still open:
// the list reopens on its first row, and the list shows that row, not the one clicked.
TEST_F(ReconnectTest, RowClickedWhileTheServerWasAwayGivesWayToTheReopenedFirstRow)
{
    sql("INSERT INTO tovra_2007_nav_szamla_kuldes (kod) VALUES (3), (4);"
        "UPDATE tovra_2007_nav_szamla_kuldes SET inv_stat_response = 'válasz ' || kod;");
    auto form = makeForm();
    form->show();
    form->onTick();
    TDBGrid& grid = form->DBGrid1;
    ASSERT_EQ(grid.model()->rowCount(), 4);
    own.stop();

    int boxes = 0;
    seams.boxes.whileOpen = [&] {
        if (++boxes > 1)
            return; // the ticks' own boxes, inside the click's
        form->onTick(); // still down
        own.start();
        form->onTick(); // back: the list reopens on its first row
    };
    QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, grid.visualRect(grid.model()->index(3, 1)).center());
    seams.boxes.whileOpen = nullptr;

    ASSERT_EQ(seams.boxes.errors.size(), 2);
    EXPECT_EQ(seams.boxes.errors.front(), "PingServer error!");
    EXPECT_EQ(form->ZQuery1.RecNo(), 0);
    EXPECT_EQ(grid.tableModel().currentRow(), 0) << "the current-row mark";
    EXPECT_EQ(grid.currentIndex().row(), 0);
    EXPECT_EQ(grid.selectionModel()->selectedIndexes(), QModelIndexList{grid.currentIndex()}) << "the highlight";
    EXPECT_EQ(form->DBMemo1.toPlainText(), QString::fromUtf8("válasz 1"));
}
