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
