// The window with [View] Extras: its toolbar, zoom, and the state it remembers from one run
// to the next, apart from the settings.
#include "UiTest.h"

#include "controls/Metrics.h"
#include "lists/FindBar.h"
#include "window/WindowExtras.h"

#include <QApplication>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QTextBlock>
#include <QTextDocument>
#include <QMenu>
#include <QToolBar>
#include <QToolButton>
#include <QWheelEvent>

namespace {

ViewSettings extras()
{
    ViewSettings view;
    view.Extras = true;
    return view;
}

// Null when the action is not on the bar or its widget is not a tool button.
QToolButton* buttonOf(QToolBar& bar, QAction* action)
{
    return qobject_cast<QToolButton*>(bar.widgetForAction(action));
}

// The largest letters of the decoded view's first line: its title.
int titlePixels(QTextEdit& view)
{
    // Stays 0 if no fragment of the first block sets a pixel size, since an unset property reads
    // as 0.
    int pixels = 0;
    for (auto it = view.document()->firstBlock().begin(); !it.atEnd(); ++it)
        pixels = qMax(pixels, it.fragment().charFormat().intProperty(QTextFormat::FontPixelSize));
    return pixels;
}

// A file that can't be opened gives "(none)", which keeps a missing file apart from an empty one.
QByteArray contentsOf(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(none)");
}

} // namespace

// Gives each test three submissions, two error-log entries and a state file path in the temp
// folder. The path stays the same for the whole test, so a second form reads what the first one
// left when it was destroyed; that is how a test plays two runs of the program.
class WindowExtrasTest : public UiTest {
protected:
    void SetUp() override
    {
        UiTest::SetUp();
        sql("INSERT INTO tovra_2007_nav_szamla_kuldes (kod, adoszam, bizonylatszam, invoice_status) VALUES"
            " (5, '1', 'B', 'DONE'), (3, '2', 'C', 'ABORTED'), (8, '3', 'A', 'PROCESSING');"
            "INSERT INTO tovra_2007_nav_hiba (kod, adoszam, nev) VALUES (7, '1', 'Első'), (9, '2', 'Második');");
        // Neither folder exists in a fresh temp folder, so the first run that saves has to create
        // them.
        statePath = seams.temp.filePath(QStringLiteral("state/verolita/state.json"));
        // Has to be set before a form is built, because the forms get their seams in the
        // constructor.
        seams.seams.stateFile = statePath;
    }

    QString statePath;
};

TEST_F(WindowExtrasTest, WhatTheUserSetComesBackInTheNextRun)
{
    const QString exportPath = seams.temp.filePath(QStringLiteral("lista.csv"));
    QStringList asked;
    // Answers in place of a save dialog: it records the suggested name and gives the same path
    // each time.
    seams.seams.askSavePath = [&](QWidget*, const QString& suggested) {
        asked << suggested;
        return exportPath;
    };
    // The unzoomed letter size, read before any zoom key and used as the baseline for both runs.
    int cellPixels = 0;
    {
        auto form = loadedForm(extras());
        cellPixels = form->DBGrid1.font().pixelSize();
        form->resize(700, 500);
        form->TabSheet1.setTopHeight(200);
        QHeaderView& titles = *form->DBGrid1.horizontalHeader();
        titles.resizeSection(2, 150);
        // Moves the column on screen only: its logical index stays 2, which is why the later
        // checks ask for sectionSize(2) and expect logicalIndex(0) to be 2.
        titles.moveSection(2, 0);
        form->listTools1->sortBy(2, Qt::DescendingOrder);
        form->responseAdditions->decodedAction()->trigger();
        form->responseAdditions->marksAction()->trigger();
        QTest::keyClick(&form->DBGrid1, Qt::Key_Plus, Qt::ControlModifier);
        QTest::keyClick(&form->DBGrid1, Qt::Key_Plus, Qt::ControlModifier);
        EXPECT_GT(form->DBGrid1.font().pixelSize(), cellPixels);
        // Two zoom steps turn 150 into 180, a tenth of the unzoomed width for each step.
        EXPECT_EQ(titles.sectionSize(2), 180) << "widths grow with the text";
        form->listTools1->action("exportCsv")->trigger();
        // A reload lays the columns out afresh; the user's stay.
        form->listTools1->refresh();
        EXPECT_EQ(titles.sectionSize(2), 180);
        EXPECT_EQ(titles.logicalIndex(0), 2);
    }
    ASSERT_TRUE(QFile::exists(statePath));
    // Qt reports the same rights under Owner and under User when the process owns the file, so
    // both pairs are expected; a group or other bit would make the comparison fail.
    EXPECT_EQ(QFile::permissions(statePath), QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser)
        << "the user's alone";

    // The second run: nothing is set by hand, so whatever differs from the defaults came from the
    // state file.
    auto form = loadedForm(extras());
    EXPECT_EQ(form->size(), QSize(700, 500));
    EXPECT_EQ(form->TabSheet1.topHeight(), 200);
    EXPECT_EQ(form->windowExtras->zoom(), 2);
    EXPECT_GT(form->DBGrid1.font().pixelSize(), cellPixels);
    const QHeaderView& titles = *form->DBGrid1.horizontalHeader();
    EXPECT_EQ(titles.logicalIndex(0), 2);
    EXPECT_EQ(titles.sectionSize(2), 180);
    // The sort is not applied at once, so the rows may be read only after this wait.
    waitForArranged(form->DBGrid1);
    ASSERT_TRUE(form->DBGrid1.tableModel().rowView().sorting().has_value());
    EXPECT_EQ(*form->DBGrid1.tableModel().rowView().sorting(), std::make_pair(2, Qt::DescendingOrder));
    // The document numbers were inserted as B, C, A; in descending order C comes first.
    EXPECT_EQ(form->DBGrid1.model()->index(0, 2).data().toString(), "C");
    EXPECT_TRUE(form->responseAdditions->decodedShown());
    EXPECT_TRUE(form->responseAdditions->marksShown());
    form->listTools1->action("exportCsv")->trigger();
    // The list covers both runs. The first suggestion is a bare file name; the second has the
    // folder of lista.csv in front, so the folder is remembered but not the chosen name.
    ASSERT_EQ(asked.size(), 2);
    EXPECT_EQ(asked[0], "kuldemenyek-2024-03-05.csv");
    EXPECT_EQ(asked[1], seams.temp.filePath(QStringLiteral("kuldemenyek-2024-03-05.csv"))) << "in the last export's folder";

    // Ctrl+0 and Ctrl+wheel, over a list or a pane; the decoded view's title follows its letters.
    const int zoomedTitle = titlePixels(form->responseAdditions->decodedView());
    QTest::keyClick(&form->DBGrid1, Qt::Key_0, Qt::ControlModifier);
    EXPECT_EQ(form->DBGrid1.font().pixelSize(), cellPixels);
    EXPECT_GT(zoomedTitle, titlePixels(form->responseAdditions->decodedView()));
    EXPECT_GT(titlePixels(form->responseAdditions->decodedView()), cellPixels);
    // One wheel notch towards the user, an angle of -120, takes the zoom from 0 to -1. It goes to
    // the viewport, where a scroll area gets its wheel events, and sendEvent() returns only after
    // it was handled. The list is on the second tab, and DBMemo2 shrinks too: the zoom belongs to
    // the window, not to one list.
    QWheelEvent wheel(QPointF(5, 5), QPointF(5, 5), {}, {0, -120}, Qt::NoButton, Qt::ControlModifier, Qt::NoScrollPhase,
                      false);
    QApplication::sendEvent(form->DBGrid2.viewport(), &wheel);
    EXPECT_EQ(form->windowExtras->zoom(), -1);
    EXPECT_LT(form->DBMemo2.font().pixelSize(), cellPixels);
}

TEST_F(WindowExtrasTest, SettingsKeysWinOverRememberedSwitches)
{
    {
        // The first run leaves both switches remembered as on; its end at the closing brace comes
        // before the second form is built.
        auto form = loadedForm(extras());
        form->responseAdditions->showDecoded(true);
        form->responseAdditions->showMarks(true);
    }
    ViewSettings view = extras();
    // The list of given keys is what tells a false written in the settings from a key that is
    // absent, as both leave the field false.
    view.given << "DecodedResponse"; // DecodedResponse=false in the file
    auto form = loadedForm(view);
    EXPECT_FALSE(form->responseAdditions->decodedShown()) << "the settings file's key";
    EXPECT_TRUE(form->responseAdditions->marksShown()) << "remembered: the file does not say";
}

TEST_F(WindowExtrasTest, ADamagedStateFileIsIgnoredWithALine)
{
    // Four kinds of damage: JSON cut short, a value of the wrong type, a height out of range and
    // an array where an object belongs. In the first, the readable zoom of 3 must not be taken
    // over either.
    for (const QByteArray& damaged : {QByteArray("{\"zoom\": 3, "), QByteArray("{\"zoom\": \"big\"}"),
                                      QByteArray("{\"listHeights\": [-5]}"), QByteArray("[1, 2]")}) {
        SCOPED_TRACE(damaged.toStdString());
        // On the first pass no run has created the folder yet.
        QDir().mkpath(QFileInfo(statePath).path());
        QFile file(statePath);
        // Truncating removes whatever the form of the previous pass saved at its end.
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(damaged);
        file.close();
        // The capture has to start before the form is built, or a line written during construction
        // would be missed.
        testing::internal::CaptureStderr();
        auto form = loadedForm(extras());
        const std::string said = testing::internal::GetCapturedStderr();
        EXPECT_NE(said.find(statePath.toStdString()), std::string::npos) << said;
        EXPECT_EQ(form->windowExtras->zoom(), 0);
        EXPECT_EQ(form->TabSheet1.topHeight(), metrics::scaled(137)) << "the list's own height";
    }
}

TEST_F(WindowExtrasTest, WithoutExtrasNoStateIsReadOrWritten)
{
    {
        auto form = loadedForm(extras());
        // An unusual height, so that a later run without extras would show it if it read the file.
        form->TabSheet1.setTopHeight(222);
    }
    const QByteArray remembered = contentsOf(statePath);
    // Without this check, a file that was never written would compare equal to itself as "(none)"
    // and the test would prove nothing.
    ASSERT_NE(remembered, "(none)");
    // The second settings turn on single additions without Extras: these alone must not bring in
    // the remembered state.
    for (const ViewSettings& view : {ViewSettings(), [] {
                                         ViewSettings v;
                                         v.DecodedResponse = true;
                                         v.RefreshSeconds = 60;
                                         return v;
                                     }()}) {
        auto form = loadedForm(view);
        EXPECT_FALSE(form->windowExtras);
        EXPECT_NE(form->TabSheet1.topHeight(), 222);
        EXPECT_TRUE(form->findChildren<QToolBar*>().isEmpty());
        // Gives the form something worth saving before it is destroyed; the file must still match
        // byte for byte.
        form->TabSheet1.setTopHeight(111);
        form.reset();
        EXPECT_EQ(contentsOf(statePath), remembered);
    }
}

TEST_F(WindowExtrasTest, ToolbarTakesNoFocusAndActsOnTheCurrentTab)
{
    auto form = loadedForm(extras());
    QToolBar& bar = form->windowExtras->toolBar();
    EXPECT_LT(bar.geometry().bottom(), form->PageControl1.geometry().top()) << "above the tabs";
    QStringList tips;
    for (QAction* a : bar.actions()) {
        if (!a->isSeparator())
            tips << a->toolTip();
        if (QWidget* button = bar.widgetForAction(a)) {
            // A button that took the focus on a click would draw it away from the list or the find
            // box.
            EXPECT_EQ(button->focusPolicy(), Qt::NoFocus) << a->text().toStdString();
        }
    }
    EXPECT_EQ(bar.focusPolicy(), Qt::NoFocus);
    // Only the first three tips are compared in order, and the legend is looked for at the end, so
    // buttons between them can change freely.
    EXPECT_EQ(tips.mid(0, 3), (QStringList{QStringLiteral(u"Keresés a listában (Ctrl+F)"),
                                           QStringLiteral(u"A lista újratöltése (F5)"),
                                           QStringLiteral(u"A válasz értelmezve vagy nyers XML-ként (F4)")}));
    EXPECT_TRUE(tips.last().contains(QStringLiteral(u"színei"))) << "the legend";

    // The find button opens the current tab's bar; the focus goes where Ctrl+F takes it.
    QToolButton* find = buttonOf(bar, form->listTools1->action("find"));
    ASSERT_TRUE(find);
    QTest::mouseClick(find, Qt::LeftButton);
    EXPECT_TRUE(form->listTools1->findBarOpen());
    EXPECT_TRUE(form->listTools1->findBar()->textBox().hasFocus());

    form->PageControl1.setCurrentIndex(1);
    form->DBGrid2.setFocus();
    EXPECT_FALSE(bar.actions().contains(form->responseAdditions->decodedAction())) << "tab 1's own";
    // The button is looked up again because the bar now has to offer the second list's own find
    // action.
    find = buttonOf(bar, form->listTools2->action("find"));
    ASSERT_TRUE(find);
    QTest::mouseClick(find, Qt::LeftButton);
    EXPECT_TRUE(form->listTools2->findBarOpen());
    QTest::mouseClick(buttonOf(bar, form->listTools2->action("refresh")), Qt::LeftButton);
    // The focus was in the find box before the refresh button was clicked, and has to be there
    // still.
    EXPECT_TRUE(form->listTools2->findBar()->textBox().hasFocus()) << "a click on the toolbar leaves the focus";

    // The legend says each mark's colour in words.
    form->PageControl1.setCurrentIndex(0);
    auto* legend = bar.findChild<QLabel*>(QStringLiteral("legendText"));
    ASSERT_TRUE(legend);
    // The third text stops after RECEIVED without a closing bracket, so it matches whatever
    // follows inside the brackets.
    for (const char16_t* words : {u"Kész (DONE)", u"Kihagyva (ABORTED)", u"Feldolgozás alatt (RECEIVED", u"15 perce"})
        EXPECT_TRUE(legend->text().contains(QString::fromUtf16(words))) << QString::fromUtf16(words).toStdString();
}
