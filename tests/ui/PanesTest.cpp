#include "UiTest.h"

#include <QScrollBar>
#include <QTest>
#include <QTextBlock>
#include <QTextLayout>

using PanesTest = UiTest;

TEST_F(PanesTest, FirstPaneTurnsEveryKindOfLineBreakIntoALine)
{
    sql("INSERT INTO tovra_2007_nav_szamla_kuldes (kod, inv_stat_response) VALUES"
        " (1, E'<a>\\r\\n<b/>\\r\\n</a>'), (2, E'<a>\\r<b/>\\r</a>'), (3, E'<a>\\n<b/>\\n</a>'), (4, NULL)");
    auto form = makeForm();
    form->onTick();
    const char* rows[] = {"CR LF", "lone CR", "lone LF"};
    for (int row = 0; row < 3; ++row) {
        SCOPED_TRACE(rows[row]);
        form->DBGrid1.setCurrentIndex(form->DBGrid1.model()->index(row, 0));
        EXPECT_EQ(form->DBMemo1.toPlainText(), "<a>\n<b/>\n</a>");
        EXPECT_EQ(form->DBMemo1.document()->blockCount(), 3);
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
    EXPECT_EQ(form->DBMemo2.document()->blockCount(), 2) << "CR LF starts one new line";

    form->DBGrid2.setCurrentIndex(form->DBGrid2.model()->index(1, 0));
    EXPECT_TRUE(form->DBMemo2.toPlainText().isEmpty()) << "NULL";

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
    EXPECT_EQ(pane.document()->firstBlock().layout()->lineCount(), 1);
    EXPECT_GT(pane.horizontalScrollBar()->maximum(), 0);
    EXPECT_GT(pane.verticalScrollBar()->maximum(), 0);

    pane.verticalScrollBar()->setValue(pane.verticalScrollBar()->maximum());
    pane.horizontalScrollBar()->setValue(pane.horizontalScrollBar()->maximum());
    form->DBGrid1.setCurrentIndex(form->DBGrid1.model()->index(1, 0));
    form->DBGrid1.setCurrentIndex(form->DBGrid1.model()->index(0, 0));
    EXPECT_EQ(pane.verticalScrollBar()->value(), 0);
    EXPECT_EQ(pane.horizontalScrollBar()->value(), 0);
    EXPECT_EQ(pane.textCursor().position(), 0);
}

TEST_F(PanesTest, TooLargeValueShowsANoteInstead)
{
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
    form->PageControl1.setCurrentIndex(1);
    form->DBMemo2.setFocus();
    QTest::keyClicks(&form->DBMemo2, "abc");
    QTest::keyClick(&form->DBMemo2, Qt::Key_Delete);
    EXPECT_EQ(form->DBMemo2.toPlainText(), QString::fromUtf8("Első sor\nMásodik sor"));
}
