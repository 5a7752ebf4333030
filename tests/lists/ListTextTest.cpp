/*
 * Checks the texts made from the list: rows copied between tabs and the CSV export, with a RowView
 * choosing the rows and their order wherever a whole list is written. The fixture inserts four
 * awkward rows, opens the query and hands it to the view; a test that adds rows has to reopen the
 * query and then reload the view. Copied text follows the display formats and flattens line
 * breaks, while the CSV uses ISO values and quotes such cells. The export test runs its stages on
 * one path, so each depends on the file the one before left.
 */
#include "ListsFixture.h"

#include "rows/CsvExport.h"
#include "rows/ListText.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <sys/resource.h>
#include <unistd.h>

// Cells with a comma, a semicolon, quotes, a line break, blanks at the ends and Hungarian
// letters, shown in another column order than the query's.
class ListTextTest : public ListsFixture {
protected:
    void SetUp() override
    {
        // The base class resets the database and configures the connection, so it has to run
        // before any insert.
        ListsFixture::SetUp();
        sql(u8"INSERT INTO tovra_2007_kliens_info (adoszam, nev) VALUES"
            " ('1', 'Őrszentmiklósi \"Építő\" Kft.'), ('2', ' Borostyán ');"
            "INSERT INTO tovra_2007_nav_szamla_kuldes (kod, adoszam, letrejott_datum, letrejott_ido,"
            " query_timestamp, bizonylatszam) VALUES"
            " (1, '1', '2024-03-05', '14:07:09', '2024-03-05 00:00:00', 'a,b;c'),"
            " (2, '2', NULL, NULL, NULL, E'két\\r\\nsor\\tvége'),"
            " (-3, 'x,y', '0999-12-31', '24:00:00', '2024-12-31 23:59:59.999', 'plain'),"
            " (4, NULL, 'infinity', NULL, '12024-01-01 10:00:00', NULL);");
        // Opened after the insert, so that the result holds the four rows when the view takes the
        // query.
        q.ZQuery1.Open();
        view.setQuery(&q.ZQuery1);
    }

    // kod, bizonylatszam, adoszam, dates and times, nev.
    const std::vector<int> columns{0, 2, 1, 3, 4, 7, 8};
};

TEST_F(ListTextTest, CopiedRowsAreTheShownCellsBetweenTabs)
{
    // The timestamp is at midnight and therefore shows its date alone.
    EXPECT_EQ(rowText(q.ZQuery1, columns, 0, formats),
              QString::fromUtf8(u8"1\ta,b;c\t1\t2024.03.05.\t14:07:09\t2024.03.05.\tŐrszentmiklósi \"Építő\" Kft."));
    // CR LF together become one blank, not two, while the blanks around the name are kept.
    EXPECT_EQ(rowText(q.ZQuery1, columns, 1, formats), QString::fromUtf8(u8"2\tkét sor vége\t2\t\t\t\t Borostyán "))
        << "line breaks and tabs read as blanks; NULL is empty";

    FilterCriteria withY;
    withY.text = QStringLiteral("y");
    view.applyFilter(withY);
    view.sortBy(0, Qt::AscendingOrder);
    // Rows -3 and 4 have their y in columns that are not copied here, so the filter must look
    // beyond the columns asked for. The output starts with the titles, follows the sort by kod and
    // ends each line with LF.
    EXPECT_EQ(visibleRowsText(q.ZQuery1, view, {8, 0}, formats),
              QString::fromUtf8(u8"nev\tkod\n\t-3\n Borostyán \t2\n\t4\n"))
        << "\"infinity\" has a y";
}

namespace {

// The fields of a CSV text as written, quotes included: ";" and CR LF outside quotes end them.
std::vector<std::vector<std::string>> csvFields(const std::string& text)
{
    // Starts with one line of one empty field, so there is always a field to append to.
    std::vector<std::vector<std::string>> lines(1, std::vector<std::string>(1));
    bool quoted = false;
    for (size_t i = 0; i < text.size(); ++i) {
        // A doubled quote inside a quoted field flips the state twice and leaves it as it was, so
        // the field goes on after it. The quote itself falls through to the last branch and is
        // kept.
        if (text[i] == '"')
            quoted = !quoted;
        if (!quoted && text[i] == ';') {
            lines.back().emplace_back();
        } else if (!quoted && text.compare(i, 2, "\r\n") == 0) {
            lines.emplace_back(1);
            // Steps over the LF; the loop's own increment steps over the CR.
            ++i;
        } else {
            lines.back().back() += text[i];
        }
    }
    // The CR LF that ends the last row opens one more line with a single empty field. It is
    // checked and then dropped, so only real lines are returned.
    EXPECT_EQ(lines.back(), std::vector<std::string>(1)) << "the last line ends with CR LF";
    lines.pop_back();
    return lines;
}

} // namespace

TEST_F(ListTextTest, CsvHasQuotedFieldsIsoValuesAndCrLf)
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    ASSERT_EQ(writeCsv(buffer, q.ZQuery1, view, columns).outcome, ExportResult::Written);
    const std::string text = buffer.data().toStdString();
    // The UTF-8 byte order mark. The test stops here if it is absent, since the parsing below
    // skips exactly three bytes.
    ASSERT_EQ(text.substr(0, 3), "\xEF\xBB\xBF");
    using Line = std::vector<std::string>;
    // A comma alone needs no quotes, as in x,y, because the separator is a semicolon; blanks at
    // the ends do. The fraction of 23:59:59.999 is cut, not rounded up into the next day, and
    // 24:00:00 comes out as 00:00:00.
    const std::vector<Line> expected{
        {"kod", "bizonylatszam", "adoszam", "letrejott_datum", "letrejott_ido", "query_timestamp", "nev"},
        {"1", "\"a,b;c\"", "1", "2024-03-05", "14:07:09", "2024-03-05 00:00:00", u8"\"Őrszentmiklósi \"\"Építő\"\" Kft.\""},
        {"2", u8"\"két\r\nsor\tvége\"", "2", "", "", "", u8"\" Borostyán \""},
        {"-3", "plain", "x,y", "0999-12-31", "00:00:00", "2024-12-31 23:59:59", ""},
        {"4", "", "", "infinity", "", "12024-01-01 10:00:00", ""},
    };
    const std::vector<Line> written = csvFields(text.substr(3));
    ASSERT_EQ(written.size(), expected.size());
    for (size_t line = 0; line < expected.size(); ++line)
        EXPECT_EQ(written[line], expected[line]) << "line " << line;
}

TEST_F(ListTextTest, ExportReplacesTheFileOnlyWhenAllIsWritten)
{
    // 10 to 30000 is 29991 rows, which with the fixture's four makes the 29995 expected below.
    sql("INSERT INTO tovra_2007_nav_szamla_kuldes (kod, bizonylatszam)"
        " SELECT g, 'SZ-' || g FROM generate_series(10, 30000) g");
    q.ZQuery1.Close();
    q.ZQuery1.Open();
    view.reload();
    QTemporaryDir dir;
    const QString path = dir.filePath("lista.csv");

    // Cancelled half-way: no file.
    int calls = 0;
    // Returning false cancels. The first call goes on, and later ones do too while nothing is
    // written, so the export stops only after some rows are out.
    const ExportResult cancelled = exportCsv(path, q.ZQuery1, view, columns, [&](int written, int total) {
        EXPECT_EQ(total, 29995);
        return ++calls < 2 || written == 0;
    });
    EXPECT_EQ(cancelled.outcome, ExportResult::Cancelled);
    EXPECT_FALSE(QFile::exists(path));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList()) << "no temporary file left";

    // An earlier file, then a write that fails (the file may grow no further, as on a
    // full disk): the earlier file stays as it was.
    QFile earlier(path);
    ASSERT_TRUE(earlier.open(QIODevice::WriteOnly));
    earlier.write("earlier\r\n");
    earlier.close();
    rlimit limit{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &limit), 0);
    const rlimit saved = limit;
    // Only the soft limit is lowered, so it can be raised again afterwards. Six separators and CR
    // LF alone make 8 bytes a row, about 240 KB in all, so the export must hit 64 KB.
    limit.rlim_cur = 64 * 1024;
    // By default SIGXFSZ ends the process; when it is ignored, the write fails with EFBIG instead.
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limit), 0);
    const ExportResult full = exportCsv(path, q.ZQuery1, view, columns);
    // Restored before any check, as a failed ASSERT returns at once and would leave the limit on
    // for later tests.
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, oldHandler);
    EXPECT_EQ(full.outcome, ExportResult::Failed);
    EXPECT_EQ(full.error, QString::fromLocal8Bit(std::strerror(EFBIG))) << "the system's reason";
    ASSERT_TRUE(earlier.open(QIODevice::ReadOnly));
    EXPECT_EQ(earlier.readAll(), "earlier\r\n");
    earlier.close();

    // A folder the user may not write to: refused, the earlier file stays.
    if (geteuid() != 0) {
        // Skipped for root, whom permission bits do not stop. The folder can still be read and
        // entered, but no file can be created or renamed in it.
        QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::ExeOwner);
        const ExportResult refused = exportCsv(path, q.ZQuery1, view, columns);
        // Write permission has to come back for the last export and for the removal of the
        // temporary folder.
        QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        EXPECT_EQ(refused.outcome, ExportResult::Failed);
        ASSERT_TRUE(earlier.open(QIODevice::ReadOnly));
        EXPECT_EQ(earlier.readAll(), "earlier\r\n");
        earlier.close();
    }

    ASSERT_EQ(exportCsv(path, q.ZQuery1, view, columns).outcome, ExportResult::Written);
    ASSERT_TRUE(earlier.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = earlier.readAll().split('\n');
    EXPECT_EQ(lines.size(), 1 + 29995 + 1 + 1) << "titles, rows, one quoted line break, nothing after the end";
    EXPECT_EQ(lines.last(), "");
}
