// The lists' find bar, reload, sort, copy and export with [View] Extras, and the basic
// window without them.
#include "UiTest.h"

#include "lists/DateField.h"
#include "lists/DateRangeEdit.h"
#include "lists/FindBar.h"
#include "TableLock.h"
#include "XlsxSheet.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QRegularExpression>
#include <QToolButton>
#include <csignal>
#include <sys/resource.h>

using Steps = std::vector<std::string>;

namespace {

// The database's own titles and codes: their words have a test of their own.
ViewSettings extras()
{
    ViewSettings view;
    view.Extras = true;
    view.DatabaseNames = true;
    return view;
}

// The kod of every row the list shows, in its order.
std::vector<int> shownKods(TDBGrid& grid)
{
    // Reads what the model shows at this moment and does not wait, so after a change of filter or
    // sort waitForArranged() has to come first.
    std::vector<int> kods;
    const QAbstractItemModel& model = *grid.model();
    for (int row = 0; row < model.rowCount(); ++row)
        kods.push_back(model.index(row, 0).data().toInt());
    return kods;
}

// Gives nullptr when no popup is open, and also when the open popup is not a menu.
QMenu* openMenu() { return qobject_cast<QMenu*>(QApplication::activePopupWidget()); }

// Looked up by object name, since the entries' texts carry mnemonics and can be reworded. Gives
// nullptr when the menu has no such entry.
QAction* menuEntry(QMenu* menu, const QString& objectName)
{
    for (QAction* a : menu->actions()) {
        if (a->objectName() == objectName)
            return a;
    }
    return nullptr;
}

// The context menu event is sent directly, because a simulated press of the right button does not
// bring one about. The point is in the viewport's coordinates, and sendEvent() returns with the
// event handled, so callers can ask for the open menu at once.
void rightClick(QWidget* viewport, const QPoint& at)
{
    QContextMenuEvent event(QContextMenuEvent::Mouse, at, viewport->mapToGlobal(at));
    QApplication::sendEvent(viewport, &event);
}

} // namespace

class ListToolsTest : public UiTest {
protected:
    // The kods are inserted as 5, 3, 8, 1, so the server's order differs from both sorted orders
    // and a sort that did nothing would be noticed. The texts in the answer column tell which row
    // the pane shows.
    void SetUp() override
    {
        UiTest::SetUp();
        sql(u8"INSERT INTO tovra_2007_kliens_info (adoszam, nev) VALUES"
            " ('11111111-2-41', 'Őrszentmiklósi Építő Kft.'), ('22222222-2-42', 'Borostyán Bt.');"
            "INSERT INTO tovra_2007_nav_szamla_kuldes (kod, adoszam, letrejott_datum, bizonylatszam, fej_kod,"
            " invoice_status, inv_stat_response) VALUES"
            " (5, '11111111-2-41', '2024-03-05', 'SZ-2024/000126', 3, 'DONE', 'öt'),"
            " (3, '22222222-2-42', '2024-03-20', 'SZ-2024/000127', 1, 'ABORTED', 'három'),"
            " (8, '22222222-2-42', '2024-04-02', 'SZ-2024/000128', NULL, 'PROCESSING', 'nyolc'),"
            " (1, '11111111-2-41', '2024-04-10', 'SZ-2024/000129', 2, 'SAVED', 'egy');"
            "INSERT INTO tovra_2007_nav_hiba (kod, adoszam, esemeny_timestamp, nev, hiba) VALUES"
            " (7, '1', '2024-03-06 08:30:00', 'Első', 'hét'), (9, '2', '2024-03-08 10:00:00', 'Második', 'kilenc');");
    }

    using UiTest::loadedForm;
    // Declaring this overload would hide the inherited ones, which is why they are brought in just
    // above.
    std::unique_ptr<TForm1> loadedForm() { return loadedForm(extras()); }
};

// Labels and buttons keep their full texts: a narrow window puts the dates and counts on a second line.
TEST_F(ListToolsTest, FindBarShowsEveryTextWhateverTheWindowsWidth)
{
    auto form = loadedForm();
    FindBar& bar = *form->listTools1->findBar();
    QTest::keyClick(&form->DBGrid1, Qt::Key_F, Qt::ControlModifier);
    ASSERT_TRUE(bar.isVisible());
    // 0 means not measured yet: the first pass stores the height and the second compares with it.
    int twoLineHeight = 0;
    // The narrow width has to come first, since its height is the one that the wide window must
    // stay below.
    for (const int width : {form->width(), 1600}) {
        form->resize(width, form->height());
        // Until the resize has been laid out, the widths and heights read below would be those of
        // the previous size.
        QApplication::processEvents();
        for (const QWidget* child : bar.findChildren<QWidget*>()) {
            if (child->isVisible() && (qobject_cast<const QLabel*>(child) || qobject_cast<const QToolButton*>(child))) {
                EXPECT_GE(child->width(), child->sizeHint().width()) << width << " px cuts " << child->metaObject()->className();
            }
        }
        // QRect's bottom() is top plus height minus 1, so the last pixel row of a page is its
        // height minus 1.
        EXPECT_EQ(bar.geometry().bottom(), form->TabSheet1.height() - 1) << width << " px";
        if (twoLineHeight == 0) {
            twoLineHeight = bar.height();
        } else {
            EXPECT_LT(bar.height(), twoLineHeight) << "one line where the window is wide enough";
        }
    }
}

TEST_F(ListToolsTest, FindBarFiltersAsTypedAndMovesTheQueryAsAMoveDoes)
{
    auto form = loadedForm();
    FindBar& bar = *form->listTools1->findBar();
    // Measured before the bar opens, to prove that opening takes height from the pane and closing
    // gives it back.
    const int paneHeight = form->DBMemo1.height();
    QTest::keyClick(&form->DBGrid1, Qt::Key_F, Qt::ControlModifier);
    ASSERT_TRUE(bar.isVisible());
    EXPECT_TRUE(bar.textBox().hasFocus());
    EXPECT_LT(form->DBMemo1.height(), paneHeight) << "the pane gives the bar its height";
    EXPECT_EQ(bar.geometry().bottom(), form->TabSheet1.height() - 1) << "at the bottom of the page";
    EXPECT_EQ(form->submissions.ZQuery1kod.AsInteger(), 5);

    // Typing hides the current row: the first row shown becomes current, as a move.
    auto m = mark();
    // The word is in no cell of the submissions' own columns: it matches the name Borostyán Bt.,
    // which rows 3 and 8 get through their adoszam.
    QTest::keyClicks(&bar.textBox(), "BOROS");
    waitForArranged(form->DBGrid1);
    EXPECT_EQ(shownKods(form->DBGrid1), (std::vector<int>{3, 8}));
    // Five letters were typed, yet only one text was fetched: the current row moves once, to the
    // first row left.
    EXPECT_EQ(steps(sentSince(m)), (Steps{"response 3"}));
    EXPECT_EQ(form->DBMemo1.toPlainText(), QString::fromUtf8("három"));
    EXPECT_TRUE(bar.findChild<QLabel*>() != nullptr);
    QStringList labels;
    for (const QLabel* label : bar.findChildren<QLabel*>())
        labels << label->text();
    EXPECT_TRUE(labels.contains("2 / 4 sor")) << labels.join('|').toStdString();

    // Down goes to the list; a move there moves the query and the pane follows.
    QTest::keyClick(&bar.textBox(), Qt::Key_Down);
    EXPECT_TRUE(form->DBGrid1.hasFocus());
    m = mark();
    QTest::keyClick(&form->DBGrid1, Qt::Key_Down);
    EXPECT_EQ(steps(sentSince(m)), (Steps{"response 8"}));
    EXPECT_EQ(form->DBMemo1.toPlainText(), QString::fromUtf8("nyolc"));

    // No row matches: the list is empty, the current row and the pane stay.
    m = mark();
    // The letters go after those already typed, so the bar now holds a text that no row has.
    QTest::keyClicks(&bar.textBox(), "zzz");
    waitForArranged(form->DBGrid1);
    EXPECT_EQ(form->DBGrid1.model()->rowCount(), 0);
    // An empty list has no row to move to, so the query stays at kod 8 and the pane keeps its
    // text.
    EXPECT_EQ(form->submissions.ZQuery1kod.AsInteger(), 8);
    EXPECT_EQ(form->DBMemo1.toPlainText(), QString::fromUtf8("nyolc"));
    EXPECT_TRUE(steps(sentSince(m)).empty());

    // Esc closes the bar: every row again, the current one kept, nothing sent.
    QTest::keyClick(&bar.textBox(), Qt::Key_Escape);
    EXPECT_FALSE(bar.isVisible());
    EXPECT_EQ(form->DBMemo1.height(), paneHeight);
    EXPECT_EQ(shownKods(form->DBGrid1), (std::vector<int>{5, 3, 8, 1}));
    // Kod 8 is at row 2 once all four rows are back.
    EXPECT_EQ(form->DBGrid1.currentIndex().row(), 2);
    EXPECT_TRUE(form->DBGrid1.hasFocus());
    // The mark was taken before the text that matched nothing, so this covers both that step and
    // the closing.
    EXPECT_TRUE(steps(sentSince(m)).empty());
    EXPECT_TRUE(seams.boxes.errors.isEmpty()) << seams.boxes.errors.join('\n').toStdString();
}

TEST_F(ListToolsTest, StatusButtonsWithCountsDateRangeAndTextTogether)
{
    auto form = loadedForm();
    FindBar& bar = *form->listTools1->findBar();
    form->listTools1->openFindBar();
    // Both returns must have the same type for the lambda's type to be deduced, hence the cast of
    // the null pointer.
    auto button = [&](const char* text) {
        for (QToolButton* b : bar.findChildren<QToolButton*>()) {
            if (b->text().startsWith(QString::fromUtf8(text)))
                return b;
        }
        return static_cast<QToolButton*>(nullptr);
    };
    DateRangeEdit& dates = bar.dateRange();
    // A case sets the text, the status and both ends, so nothing is left over from the one before.
    // An empty QDate leaves that end open.
    struct Case {
        const char* name;
        const char* text;
        const char* status;
        QDate from, to;
        std::vector<int> kods;
        // The counts follow the text and the dates but not the chosen status. In the last case
        // rows 3 and 8 pass text and date, so Mind shows 2, while the list keeps only the rejected
        // row 3.
        const char* buttons; // the buttons' texts afterwards
    } cases[] = {
        {"every row", "", "Mind", {}, {}, {5, 3, 8, 1}, "Kész (1)|Elutasítva (1)|Feldolgozás alatt (2)|Mind (4)"},
        {"pending: processing and saved", "", "Feldolgozás", {}, {}, {8, 1},
         "Kész (1)|Elutasítva (1)|Feldolgozás alatt (2)|Mind (4)"},
        {"accents and case, with the counts of what the text keeps", "ORSZENT", "Mind", {}, {}, {5, 1},
         "Kész (1)|Elutasítva (0)|Feldolgozás alatt (1)|Mind (2)"},
        {"a date range", "", "Mind", QDate(2024, 3, 10), QDate(2024, 4, 5), {3, 8},
         "Kész (0)|Elutasítva (1)|Feldolgozás alatt (1)|Mind (2)"},
        {"all three", "borostyán", "Elutasítva", QDate(2024, 3, 1), {}, {3},
         "Kész (0)|Elutasítva (1)|Feldolgozás alatt (1)|Mind (2)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        bar.textBox().setText(QString::fromUtf8(c.text));
        button(c.status)->click();
        dates.from().setDate(c.from);
        dates.to().setDate(c.to);
        // One wait is enough after the four changes, because only the final arrangement is
        // compared.
        waitForArranged(form->DBGrid1);
        EXPECT_EQ(shownKods(form->DBGrid1), c.kods);
        QStringList texts;
        for (const char* b : {"Kész", "Elutasítva", "Feldolgozás", "Mind"})
            texts << button(b)->text();
        EXPECT_EQ(texts.join('|'), QString::fromUtf8(c.buttons));
    }
    EXPECT_TRUE(seams.boxes.errors.isEmpty()) << seams.boxes.errors.join('\n').toStdString();
}

TEST_F(ListToolsTest, ErrorLogFiltersByItsTimestampsDays)
{
    auto form = loadedForm();
    form->PageControl1.setCurrentIndex(1);
    form->DBGrid2.setFocus();
    QTest::keyClick(&form->DBGrid2, Qt::Key_F, Qt::ControlModifier);
    FindBar& bar = *form->listTools2->findBar();
    ASSERT_TRUE(bar.isVisible());
    for (const QToolButton* button : bar.findChildren<QToolButton*>())
        EXPECT_FALSE(button->text().startsWith("Mind")) << "no status buttons";
    // The limit is a day and the column holds times: March 6 at 08:30 falls before March 7 and
    // goes, March 8 at 10:00 stays.
    QTest::keyClicks(&bar.dateRange().from().textBox(), QStringLiteral("2024. 03. 07."));
    waitForArranged(form->DBGrid2);
    EXPECT_EQ(shownKods(form->DBGrid2), (std::vector<int>{9}));
    // Kod 7 was current and is now hidden, so the move to kod 9 brings its text into the pane.
    EXPECT_EQ(form->DBMemo2.toPlainText(), QString::fromUtf8("kilenc"));
}

TEST_F(ListToolsTest, SortFromTheContextMenuKeepsTheCurrentRowAndGoesBack)
{
    auto form = loadedForm();
    TDBGrid& grid = form->DBGrid1;
    QTest::mouseClick(grid.horizontalHeader()->viewport(), Qt::LeftButton, {},
                      QPoint(grid.columnViewportPosition(0) + 5, 5));
    EXPECT_EQ(shownKods(grid), (std::vector<int>{5, 3, 8, 1})) << "a plain click on a title sorts nothing";
    EXPECT_FALSE(grid.horizontalHeader()->isSortIndicatorShown());

    struct Case {
        const char* name;
        int column;
        const char* entry;
        // For the column with a NULL the values are 3, 1, NULL and 2 for kods 5, 3, 8 and 1.
        // Ascending that gives 3, 1, 5, and kod 8 comes last.
        std::vector<int> kods;
    } cases[] = {
        {"integers descending", 0, "sortDescending", {8, 5, 3, 1}},
        {"integers with a NULL, which goes last", 5, "sortAscending", {3, 1, 5, 8}},
        {"dates descending", 3, "sortDescending", {1, 8, 3, 5}},
        {"text", 2, "sortAscending", {5, 3, 8, 1}},
        {"back to the server's order", 2, "sortOriginal", {5, 3, 8, 1}},
    };
    const auto m = mark();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The place of the click chooses the column to sort by. The row under it does not matter:
        // after the first sort kod 8 lies there, and kod 5 still stays current.
        rightClick(grid.viewport(), QPoint(grid.columnViewportPosition(c.column) + 3, 3));
        QMenu* menu = openMenu();
        ASSERT_TRUE(menu);
        menuEntry(menu, c.entry)->trigger();
        // trigger() runs the entry without closing the menu, and a menu left open would be the one
        // found in the next case.
        menu->close();
        waitForArranged(grid);
        EXPECT_EQ(shownKods(grid), c.kods);
        // Looked up through the current index, as kod 5 is at another row after each sort.
        EXPECT_EQ(grid.model()->index(grid.currentIndex().row(), 0).data().toInt(), 5) << "kod 5 stays current";
        EXPECT_EQ(grid.horizontalHeader()->isSortIndicatorShown(), std::string(c.entry) != "sortOriginal");
    }
    EXPECT_TRUE(steps(sentSince(m)).empty()) << "sorting sends nothing";
}

TEST_F(ListToolsTest, MenuKeysOpenTheEntriesWithTheListsOwnAfterThem)
{
    auto form = loadedForm();
    // The grid is the action's parent and deletes it, so the test does not have to.
    auto* other = new QAction(QStringLiteral(u"Saját"), &form->DBGrid1);
    form->DBGrid1.addAction(other);
    for (auto [key, modifiers] : {std::pair{Qt::Key_Menu, Qt::NoModifier}, std::pair{Qt::Key_F10, Qt::ShiftModifier}}) {
        QTest::keyClick(&form->DBGrid1, key, modifiers);
        QMenu* menu = openMenu();
        ASSERT_TRUE(menu);
        // Each entry is written as its text, a tab and its shortcut, so a single comparison covers
        // words, mnemonics, keys and order.
        QStringList texts;
        for (const QAction* a : menu->actions()) {
            if (!a->isSeparator())
                texts << a->text() + (a->shortcut().isEmpty() ? QString() : u'\t' + a->shortcut().toString());
        }
        // Only the beginning is compared, up to the CSV export; entries after it and before the
        // list's own may change without breaking this.
        EXPECT_TRUE(texts.join('|').startsWith(
            QString::fromUtf8(u8"&Keresés\tCtrl+F|&Frissítés\tF5|&Sor másolása\tCtrl+C|&Látható sorok másolása\tCtrl+Shift+C|&Cella másolása|"
                              u8"Rendezés &növekvő sorrendben|Rendezés cs&ökkenő sorrendben|Ere&deti sorrend|"
                              u8"&Exportálás CSV-be…|")))
            << texts.join('|').toStdString();
        EXPECT_EQ(texts.last(), QStringLiteral(u"Saját")) << "the list's own entries after these";
        menu->close();
    }
}

TEST_F(ListToolsTest, CopyTheCurrentRowTheVisibleRowsOrACell)
{
    auto form = loadedForm();
    TDBGrid& grid = form->DBGrid1;
    // Moves the section on screen only; the column keeps its number in the model. The copied texts
    // must follow the order on screen.
    grid.horizontalHeader()->moveSection(2, 0); // the user dragged bizonylatszam to the front
    QTest::keyClick(&grid, Qt::Key_Down);
    QTest::keyClick(&grid, Qt::Key_C, Qt::ControlModifier);
    const QStringList row = QApplication::clipboard()->text().split('\t');
    ASSERT_EQ(row.size(), 9);
    EXPECT_EQ(row[0], "SZ-2024/000127");
    EXPECT_EQ(row[1], "3");
    EXPECT_EQ(row[8], QString::fromUtf8("Borostyán Bt."));

    form->listTools1->openFindBar();
    // The four numbers end in 126 to 129, so this text keeps them all, while the search and the
    // sort are both in force for the copy.
    QTest::keyClicks(&form->listTools1->findBar()->textBox(), "sz-2024/00012");
    waitForArranged(grid);
    // Column 0 is still kod, although it is now the second on screen, so the sort goes by kod: 8,
    // 5, 3, 1.
    rightClick(grid.viewport(), QPoint(grid.columnViewportPosition(0) + 3, 3));
    menuEntry(openMenu(), "sortDescending")->trigger();
    openMenu()->close();
    waitForArranged(grid);
    // The closed menu's events, handled while waiting, left no window active.
    form->activateWindow();
    // Qt matches the shortcut of an action only in the active window, so without this wait the
    // keys below could do nothing.
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    grid.setFocus();
    QTest::keyClick(&grid, Qt::Key_C, Qt::ControlModifier | Qt::ShiftModifier);
    const QStringList lines = QApplication::clipboard()->text().split('\n');
    // The titles, the four rows and the empty part behind the last line end.
    ASSERT_EQ(lines.size(), 1 + 4 + 1);
    EXPECT_TRUE(lines[0].startsWith("bizonylatszam\tkod\tadoszam\t"));
    EXPECT_TRUE(lines[1].startsWith("SZ-2024/000128\t8\t")) << lines[1].toStdString();
    EXPECT_TRUE(lines[4].startsWith("SZ-2024/000129\t1\t")) << lines[4].toStdString();
    EXPECT_EQ(lines[5], "");

    form->listTools1->action("copyCell")->trigger();
    EXPECT_EQ(QApplication::clipboard()->text(), grid.currentIndex().data().toString());
}

TEST_F(ListToolsTest, ExportWritesTheShownRowsAndAFailedWriteKeepsTheEarlierFile)
{
    // One value with a comma, a semicolon, quotes and a line break, to try what the export has to
    // quote.
    sql(u8"UPDATE tovra_2007_nav_szamla_kuldes SET bizonylatszam = E'a,b;c \"d\"\\nsor' WHERE kod = 3");
    QString asked;
    const QString path = seams.temp.filePath(QStringLiteral("lista.csv"));
    // Takes the place of the save dialog. It gives the same path at both exports, so the second
    // one is aimed at the file that the first wrote.
    seams.seams.askSavePath = [&](QWidget*, const QString& suggested) {
        asked = suggested;
        return path;
    };
    auto form = loadedForm();
    form->listTools1->openFindBar();
    form->listTools1->findBar()->textBox().insert(QString::fromUtf8("borostyán"));
    waitForArranged(form->DBGrid1);
    form->listTools1->action("exportCsv")->trigger();
    EXPECT_EQ(asked, "kuldemenyek-2024-03-05.csv") << "the fixed clock's day";
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray written = file.readAll();
    // Closed here because the same QFile is opened again at the end, and opening an open file
    // fails.
    file.close();
    // The file starts with the UTF-8 byte order mark. The awkward value stands in quotes with its
    // own quotes doubled, and its line break stays a bare \n while the lines end in \r\n.
    EXPECT_EQ(written.toStdString(),
              std::string("\xEF\xBB\xBF")
                  + "kod;adoszam;bizonylatszam;letrejott_datum;letrejott_ido;fej_kod;invoice_status;query_timestamp;nev\r\n"
                  + u8"8;22222222-2-42;SZ-2024/000128;2024-04-02;;;PROCESSING;;Borostyán Bt.\r\n"
                  + u8"3;22222222-2-42;\"a,b;c \"\"d\"\"\nsor\";2024-03-20;;1;ABORTED;;Borostyán Bt.\r\n")
        << "the updated row comes last from the server";

    // The file may grow no further (as on a full disk): a box, and the earlier file stays.
    rlimit limit{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &limit), 0);
    // The limit holds for the whole process, so the old value is kept to be put back for the rest
    // of the run.
    const rlimit saved = limit;
    // The byte order mark and the title line alone take 103 bytes, so an export cannot fit into
    // 100.
    limit.rlim_cur = 100;
    // By default this signal ends the process when a write passes the limit. Ignored, it lets the
    // write fail with an error that the export can report, so it has to be set before the limit
    // is.
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limit), 0);
    QTest::keyClick(&form->listTools1->findBar()->textBox(), Qt::Key_Escape);
    form->listTools1->action("exportCsv")->trigger();
    // Put back before the checks: a failed ASSERT leaves the test at once, and the limit would
    // then stay on for whatever is written later.
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, oldHandler);
    ASSERT_EQ(seams.boxes.errors.size(), 1);
    EXPECT_TRUE(seams.boxes.errors[0].startsWith(QStringLiteral(u"A fájl nem írható: ") + path + " ("))
        << seams.boxes.errors[0].toStdString();
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // Compared with the bytes of the first export. The failed one had all four rows to write, so
    // even a part of it would differ.
    EXPECT_EQ(file.readAll(), written);
}

TEST_F(ListToolsTest, ExportsSuggestTheDayAndASheetRefusesMoreRowsThanItHolds)
{
    QStringList asked;
    // filePath() puts a bare name into the temporary folder and leaves a full path as it is, so it
    // serves the first suggestion and the later ones alike.
    seams.seams.askSavePath = [&](QWidget*, const QString& suggested) {
        asked << suggested;
        return QDir(seams.temp.path()).filePath(suggested);
    };
    // Far below what a real sheet holds, so that a list of four rows is already one too many.
    seams.seams.sheetRows = 4; // the title and three rows
    auto form = loadedForm();
    form->listTools1->action("exportXlsx")->trigger();
    EXPECT_EQ(asked, QStringList()) << "refused before a name is asked";
    ASSERT_EQ(seams.boxes.errors.size(), 1);
    EXPECT_EQ(seams.boxes.errors[0],
              QString::fromUtf8(u8"A lista 4 sora nem fér el egy Excel-munkalapon: a címsor alatt legfeljebb 3 sor "
                                u8"fér el. Szűkítse a listát a keresősávval, vagy exportálja CSV-be."));

    // Narrowed by the find bar, the list fits.
    form->listTools1->openFindBar();
    form->listTools1->findBar()->textBox().setText(QString::fromUtf8(u8"borostyán"));
    waitForArranged(form->DBGrid1);
    form->listTools1->action("exportXlsx")->trigger();
    form->PageControl1.setCurrentIndex(1);
    form->listTools2->action("exportCsv")->trigger();
    form->listTools2->action("exportXlsx")->trigger();
    const QString folder = seams.temp.path() + '/';
    // The first suggestion is a bare name, as nothing has been exported yet. The folder of that
    // export is then offered by the other list too, so the two share it.
    EXPECT_EQ(asked.join('|'), "kuldemenyek-2024-03-05.xlsx|" + folder + "hibanaplo-2024-03-05.csv|" + folder
                                   + "hibanaplo-2024-03-05.xlsx")
        << "the fixed clock's day, in the last export's folder";
    // Still only the refusal from the beginning: the later exports opened no box.
    EXPECT_EQ(seams.boxes.errors.size(), 1) << seams.boxes.errors.join('\n').toStdString();
    const XlsxSheet sheet = XlsxSheet::read(folder + "kuldemenyek-2024-03-05.xlsx");
    ASSERT_EQ(sheet.error, QString());
    // Cell A1 belongs to the titles, so the two rows left by the filter are at 2 and 3, and there
    // must be no fourth.
    EXPECT_EQ(sheet.cells.value("A2").value, "3");
    EXPECT_EQ(sheet.cells.value("A3").value, "8");
    EXPECT_FALSE(sheet.cells.contains("A4"));
    EXPECT_TRUE(QFile::exists(folder + "hibanaplo-2024-03-05.csv"));
    EXPECT_EQ(XlsxSheet::read(folder + "hibanaplo-2024-03-05.xlsx").name, QString::fromUtf8(u8"Hibanapló"));
}

TEST_F(ListToolsTest, F5ShowsNewRowsAndKeepsTheCurrentRowByKod)
{
    auto form = loadedForm();
    QTest::keyClick(&form->DBGrid1, Qt::Key_Down); // kod 3
    // The new row comes last from the server and the deleted one stood after kod 3, so the kept
    // row is found again at row 1.
    sql("INSERT INTO tovra_2007_nav_szamla_kuldes (kod, inv_stat_response) VALUES (2, 'kettő');"
        "DELETE FROM tovra_2007_nav_szamla_kuldes WHERE kod = 8");
    const QString before = form->PageControl1.tabToolTip(0);
    EXPECT_TRUE(QRegularExpression("^Betöltve: \\d\\d:\\d\\d:\\d\\d$").match(before).hasMatch()) << before.toStdString();

    auto m = mark();
    QTest::keyClick(&form->DBGrid1, Qt::Key_F5);
    EXPECT_EQ(steps(sentSince(m)), (Steps{"submissions", "response 5", "response 3"}))
        << "the open loads the first row's text as always, then a move goes to the kept row";
    EXPECT_EQ(shownKods(form->DBGrid1), (std::vector<int>{5, 3, 1, 2}));
    EXPECT_EQ(form->DBGrid1.currentIndex().row(), 1);
    EXPECT_EQ(form->DBMemo1.toPlainText(), QString::fromUtf8("három"));

    // The kept row is gone: the first row stays current after the open, no further move.
    sql("DELETE FROM tovra_2007_nav_szamla_kuldes WHERE kod = 3");
    // A fresh mark, so that what the first reload sent is not counted again.
    m = mark();
    QTest::keyClick(&form->DBMemo1, Qt::Key_F5); // from the pane too
    EXPECT_EQ(steps(sentSince(m)), (Steps{"submissions", "response 5"}));
    EXPECT_EQ(form->DBGrid1.currentIndex().row(), 0);

    // Tab 2's own list, from its page.
    form->PageControl1.setCurrentIndex(1);
    form->DBGrid2.setFocus();
    m = mark();
    QTest::keyClick(&form->DBGrid2, Qt::Key_F5);
    // The second list sends its own two statements and none for the submissions. Its first row,
    // kod 7, was already current, so there is no further move.
    EXPECT_EQ(steps(sentSince(m)), (Steps{"errorlog", "errortext 7"}));
    EXPECT_TRUE(seams.boxes.errors.isEmpty()) << seams.boxes.errors.join('\n').toStdString();
}

TEST_F(ListToolsTest, RefreshSecondsReloadsTheSubmissionsButNotWhileABoxIsOpen)
{
    ViewSettings view;
    // Long enough that the timer does not fire by itself during the test; the ticks are made by
    // calling autoRefresh().
    view.RefreshSeconds = 60;
    auto form = loadedForm(view);
    EXPECT_FALSE(form->listTools2) << "no extras: tab 2 gets nothing";
    EXPECT_TRUE(form->PageControl1.tabToolTip(0).startsWith(QStringLiteral(u"Betöltve: ")));
    EXPECT_TRUE(form->PageControl1.tabToolTip(1).isEmpty());
    sql("INSERT INTO tovra_2007_nav_szamla_kuldes (kod) VALUES (2)");

    auto m = mark();
    form->listTools1->autoRefresh();
    // Kod 5 was current and is also the first row, so the open alone is enough and no move
    // follows.
    EXPECT_EQ(steps(sentSince(m)), (Steps{"submissions", "response 5"}));
    EXPECT_EQ(form->DBGrid1.model()->rowCount(), 5);

    // A box left open by a failed reload: the next ticks of the reload timer wait for it.
    int skipped = 0;
    // Runs while the box is on the screen, which puts a tick exactly there. The tick counts as
    // skipped when it sent nothing.
    seams.boxes.whileOpen = [&] {
        const auto inBox = mark();
        form->listTools1->autoRefresh();
        skipped += steps(sentSince(inBox)).empty();
    };
    // With the table gone under its name, the reload fails and opens the box.
    sql("ALTER TABLE tovra_2007_nav_szamla_kuldes RENAME TO elveszett");
    form->listTools1->autoRefresh();
    // The callback refers to a local variable, so it is taken off as soon as it has served.
    seams.boxes.whileOpen = nullptr;
    sql("ALTER TABLE elveszett RENAME TO tovra_2007_nav_szamla_kuldes");
    EXPECT_EQ(seams.boxes.errors.size(), 1);
    // Exactly 1: there was one box, and the tick made during it stayed away from the server.
    EXPECT_EQ(skipped, 1);
}

// A list slower to load than the interval (held here by a lock) still leaves the window the
// whole interval before the next reload begins.
TEST_F(ListToolsTest, RefreshSecondsCountFromTheEndOfTheLastReload)
{
    using namespace std::chrono_literals;
    using std::chrono::steady_clock;
    ViewSettings view;
    view.RefreshSeconds = 1;
    auto form = loadedForm(view);
    // A reload closes the list, then opens it again.
    std::vector<steady_clock::time_point> began;
    std::vector<steady_clock::time_point> ended;
    // The model is reset at both moments, and whether the query is active tells them apart: closed
    // when a reload begins, open when it has ended. The connection is kept so that it can be cut
    // before the times are read.
    const QMetaObject::Connection resets =
        QObject::connect(&form->DBGrid1.tableModel(), &QAbstractItemModel::modelReset, [&] {
            (form->ZQuery1.Active() ? ended : began).push_back(steady_clock::now());
        });
    auto ms = [](steady_clock::duration d) { return std::chrono::duration_cast<std::chrono::milliseconds>(d).count(); };
    {
        const TableLock lock(cluster(), "tovra_2007_nav_szamla_kuldes", 3s);
        // Longer than the lock's 3 seconds. The first reload begins after about 1 second and is
        // held for about 2, which leaves time for another to begin.
        QTest::qWait(5000);
    }
    QObject::disconnect(resets);
    ASSERT_GE(began.size(), 2u);
    ASSERT_GE(ended.size(), 1u);
    // Makes sure that the case is the one meant. A reload shorter than the interval could not tell
    // counting from its end from counting from its beginning.
    EXPECT_GT(ms(ended[0] - began[0]), 1500) << "the first reload was not held longer than the interval";
    // The last reload may have begun without ending, so both lengths bound the loop. The limit is
    // 900 ms and not 1000, as timers are not exact to the millisecond.
    for (size_t i = 0; i + 1 < began.size() && i < ended.size(); ++i)
        EXPECT_GE(ms(began[i + 1] - ended[i]), 900) << "before reload " << i + 2;
    EXPECT_TRUE(seams.boxes.errors.isEmpty()) << seams.boxes.errors.join('\n').toStdString();
}

TEST_F(ListToolsTest, DefaultWindowHasNoneOfTheseKeysOrMenus)
{
    // The settings are given outright, because this fixture's loadedForm() without arguments would
    // turn the extras on.
    auto form = loadedForm(ViewSettings());
    EXPECT_FALSE(form->listTools1);
    EXPECT_FALSE(form->listTools2);
    TDBGrid& grid = form->DBGrid1;
    // Done before the mark, so the text fetched by this move is not taken for something the keys
    // below sent.
    QTest::keyClick(&grid, Qt::Key_Down);
    // Emptied so that the text found at the end can only come from the Ctrl+C below.
    QApplication::clipboard()->clear();
    const auto m = mark();
    QTest::keyClick(&grid, Qt::Key_F, Qt::ControlModifier);
    QTest::keyClick(&grid, Qt::Key_F5);
    QTest::keyClick(&grid, Qt::Key_Menu);
    QTest::keyClick(&grid, Qt::Key_F10, Qt::ShiftModifier);
    rightClick(grid.viewport(), QPoint(5, 5));
    EXPECT_EQ(openMenu(), nullptr);
    EXPECT_TRUE(grid.actions().isEmpty());
    EXPECT_TRUE(form->TabSheet1.actions().isEmpty());
    QTest::keyClick(&grid, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QApplication::clipboard()->text(), "3") << "the current cell, as before";
    EXPECT_TRUE(steps(sentSince(m)).empty());
    EXPECT_TRUE(form->PageControl1.tabToolTip(0).isEmpty());
}

// Runs the fixture on a server of its own, so that stopping it does not disturb the tests that
// share the other one.
class ListToolsDownTest : public OwnClusterTest<ListToolsTest> {};

TEST_F(ListToolsDownTest, F5WithTheServerDownGoesThroughTheConnectionCheck)
{
    auto form = loadedForm();
    own.stop();
    QTest::keyClick(&form->DBGrid1, Qt::Key_F5);
    // Exactly one box: the reload stops at the connection check and does not go on to report a
    // failed query as well.
    EXPECT_EQ(seams.boxes.errors, QStringList{"PingServer error!"});
    // The list stays closed after the failed reload, so the four rows seen below must come from
    // the tick.
    EXPECT_FALSE(form->ZQuery1.Active());
    own.start();
    // Called directly, so that the test does not have to wait for the timer to come round.
    form->onTick();
    EXPECT_EQ(form->DBGrid1.model()->rowCount(), 4) << "the tick brings the list back";
}
