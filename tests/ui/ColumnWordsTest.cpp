// The lists' titles and stored codes in words with [View] Extras, and the database's own
// names with DatabaseNames: on screen, in copies, in the CSV file, the workbook and the find bar.
#include "UiTest.h"

#include "lists/FindBar.h"
#include "lists/ListTools.h"
#include "XlsxSheet.h"

#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QLineEdit>

namespace {

// Checks that a list shows its titles and status codes either in words or as stored, and that
// copies, exports and the find bar agree with the screen. The fixture inserts four submissions and
// one error row, and formWith opens a loaded form with the chosen naming. The first test takes
// both namings through each output and compares them with the same expected lists. The second
// types into the find bar and reads back the rows that remain. Titles and cells are read through
// the grid's model, so they are what the user sees.
QStringList titles(const TDBGrid& grid)
{
    QStringList result;
    const QAbstractItemModel& model = *grid.model();
    for (int column = 0; column < model.columnCount(); ++column)
        result << model.headerData(column, Qt::Horizontal).toString();
    return result;
}

// The list's cells in the column titled `title`, top to bottom.
QStringList cellsUnder(const TDBGrid& grid, const QString& title)
{
    // An unknown title gives -1, which ends the loop below at once. The result is then an empty
    // list, and the comparison fails without a read from column -1.
    const int column = titles(grid).indexOf(title);
    QStringList result;
    for (int row = 0; column >= 0 && row < grid.model()->rowCount(); ++row)
        result << grid.model()->index(row, column).data().toString();
    return result;
}

} // namespace

class ColumnWordsTest : public UiTest {
protected:
    void SetUp() override
    {
        UiTest::SetUp();
        // SOMETHING is a code without a word, so it has to show as stored in both namings. The
        // expected statuses follow the order of these rows: 5, 3, 8, 1.
        sql("INSERT INTO tovra_2007_nav_szamla_kuldes (kod, adoszam, invoice_status) VALUES"
            " (5, '1', 'DONE'), (3, '2', 'ABORTED'), (8, '3', 'PROCESSING'), (1, '4', 'SOMETHING');"
            "INSERT INTO tovra_2007_nav_hiba (kod, adoszam, nev) VALUES (7, '1', 'Első');");
    }

    std::unique_ptr<TForm1> formWith(bool databaseNames)
    {
        // Extras is on in both modes, so the naming is the only difference between two forms.
        ViewSettings view;
        view.Extras = true;
        view.DatabaseNames = databaseNames;
        auto form = loadedForm(view);
        form->DBGrid1.setFocus();
        return form;
    }
};

TEST_F(ColumnWordsTest, TitlesAndStatusesInWordsOrAsTheDatabaseHasThem)
{
    // Each list of titles and statuses is one text, its items between "|".
    const struct {
        bool databaseNames;
        const char16_t* submissions;
        const char16_t* errorLog;
        const char16_t* statuses;
    } table[] = {
        {false, u"Kód|Adószám|Bizonylatszám|Létrehozva|Idő|Fej kód|Küldő állapota|Lekérdezve|Ügyfél",
         u"Kód|Adószám|Esemény ideje|Ügyfél", u"Kész|Kihagyva|Feldolgozás alatt|SOMETHING"},
        {true, u"kod|adoszam|bizonylatszam|letrejott_datum|letrejott_ido|fej_kod|invoice_status|query_timestamp|nev",
         u"kod|adoszam|esemeny_timestamp|nev", u"DONE|ABORTED|PROCESSING|SOMETHING"},
    };
    auto items = [](const char16_t* text) { return QString::fromUtf16(text).split(u'|'); };
    struct Row {
        bool databaseNames;
        QStringList submissions, errorLog, statuses;
        QString statusTitle;
    };
    // Item 6, counted from 0, is the status column's title: "Küldő állapota" in words,
    // invoice_status as stored. The same 6 picks the status out of copied and CSV lines below.
    std::vector<Row> rows;
    for (const auto& t : table)
        rows.push_back({t.databaseNames, items(t.submissions), items(t.errorLog), items(t.statuses),
                        items(t.submissions)[6]});
    for (const auto& row : rows) {
        SCOPED_TRACE(row.databaseNames ? "DatabaseNames" : "words");
        const QString path = seams.temp.filePath(QStringLiteral("lista.csv"));
        const QString book = seams.temp.filePath(QStringLiteral("lista.xlsx"));
        // Stands in for the save dialog and chooses the file by the suggested name's ending. It
        // refers to this pass's local paths, so each pass has to set it anew. Both passes use the
        // same file names, so the second writes over the first's files.
        seams.seams.askSavePath = [&](QWidget*, const QString& suggested) {
            return suggested.endsWith(QStringLiteral(".xlsx")) ? book : path;
        };
        auto form = formWith(row.databaseNames);
        EXPECT_EQ(titles(form->DBGrid1), row.submissions);
        EXPECT_EQ(titles(form->DBGrid2), row.errorLog);
        EXPECT_EQ(cellsUnder(form->DBGrid1, row.statusTitle), row.statuses);

        // Copies and the CSV file say what the list shows.
        QTest::keyClick(&form->DBGrid1, Qt::Key_C, Qt::ControlModifier | Qt::ShiftModifier);
        const QStringList lines = QApplication::clipboard()->text().split('\n');
        ASSERT_GE(lines.size(), 2);
        EXPECT_EQ(lines[0], row.submissions.join('\t'));
        EXPECT_EQ(lines[1].split('\t').value(6), row.statuses[0]);
        form->listTools1->action("exportCsv")->trigger();
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        // The first three bytes are the UTF-8 byte order mark, which would otherwise stick to the
        // first title.
        const QStringList csv = QString::fromUtf8(file.readAll().mid(3)).split(QStringLiteral("\r\n"));
        ASSERT_GE(csv.size(), 3);
        EXPECT_EQ(csv[0], row.submissions.join(';'));
        EXPECT_EQ(csv[2].split(';').value(6), row.statuses[1]);

        // So does the workbook.
        form->listTools1->action("exportXlsx")->trigger();
        const XlsxSheet sheet = XlsxSheet::read(book);
        ASSERT_EQ(sheet.error, QString());
        QStringList sheetTitles;
        // Turns a column number into a cell name: 0 gives A1 and 8 gives I1. This holds up to Z,
        // and the list has nine columns.
        for (int column = 0; column < row.submissions.size(); ++column)
            sheetTitles << sheet.cells.value(QChar(u'A' + column) + QStringLiteral("1")).value;
        EXPECT_EQ(sheetTitles, row.submissions);
        // G is column 6, and row 3 is the second row of data below the titles.
        EXPECT_EQ(sheet.cells.value(QStringLiteral("G3")).value, row.statuses[1]);
    }
}

TEST_F(ColumnWordsTest, FindBarFindsAStatusByItsWordAndByItsStoredCode)
{
    auto form = formWith(false);
    form->listTools1->openFindBar();
    QLineEdit& text = form->listTools1->findBar()->textBox();
    // The list shows words here, yet the stored codes must match too. Case does not matter
    // ("aborted" finds ABORTED), and part of a word is enough ("kihagy" finds "Kihagyva").
    const struct {
        const char16_t* typed;
        QStringList found;
    } rows[] = {
        {u"kész", {"5"}},
        {u"DONE", {"5"}},
        {u"kihagy", {"3"}},
        {u"aborted", {"3"}},
        {u"feldolgozás", {"8"}},
        {u"something", {"1"}},
    };
    for (const auto& row : rows) {
        const QString typed = QString::fromUtf16(row.typed);
        SCOPED_TRACE(typed.toStdString());
        text.setText(typed);
        // The filter finishes some time after the text changes. Without this wait the cells could
        // still be those of the previous filter.
        EXPECT_TRUE(QTest::qWaitFor([&] { return !form->DBGrid1.tableModel().rowView().filterPending(); }));
        EXPECT_EQ(cellsUnder(form->DBGrid1, QStringLiteral(u"Kód")), row.found);
    }
}
