// The .xlsx export read back cell by cell: each value with its type and look.
#include "ListsFixture.h"

#include "xlsx/XlsxExport.h"
#include "XlsxSheet.h"

#include <QFile>
#include <QTemporaryDir>
#include <cmath>

// Texts that look like numbers or formulas, numbers, days and times, NULLs, and values no
// workbook day can hold.
class XlsxExportTest : public ListsFixture {
protected:
    // The base set-up runs before sql() and q are used here. Both tests then start from the same
    // three rows, which land in sheet rows 2 to 4 below the title.
    void SetUp() override
    {
        ListsFixture::SetUp();
        // Row 3 has no adoszam, so no nev can be found for it and its cell in column C stays
        // empty. The doubled backslashes leave the escapes to the SQL E'' string, which turns them
        // into a real CR LF.
        sql(u8"INSERT INTO tovra_2007_kliens_info (adoszam, nev) VALUES ('1', '=1+1'), ('2', 'Őrszentmiklósi \"Építő\" Kft.');"
            "INSERT INTO tovra_2007_nav_szamla_kuldes (kod, adoszam, bizonylatszam, fej_kod, letrejott_datum,"
            " letrejott_ido, query_timestamp) VALUES"
            " (1, '1', '0001234', 12345, '2024-03-05', '14:07:09', '2024-03-05 14:07:09.5'),"
            " (2, '2', '+36 1 234 5678', -5, '0999-12-31', '24:00:00', NULL),"
            " (3, NULL, E'két\\r\\nsor', NULL, 'infinity', NULL, '12024-01-01 10:00:00');");
        // Opened after the inserts, so that the result the view shows holds them.
        q.ZQuery1.Open();
        view.setQuery(&q.ZQuery1);
    }

    // kod, bizonylatszam, nev, fej_kod, the day, the time, both.
    const std::vector<int> columns{0, 2, 8, 5, 3, 4, 7};
    // Deleted with its content when the fixture goes. Each test has its own fixture, so no file of
    // one test can be met by the other.
    QTemporaryDir dir;
};

TEST_F(XlsxExportTest, CellsKeepTheirTypesUnderABoldFrozenTitleRow)
{
    struct Expected {
        const char* cell;
        const char* type; // "n": a number; "text": a text, shared or inline
        const char* value;
        const char* format;
    };
    // 14:07:09 is 50829 seconds, about 0.588299 of a day, which is how a workbook stores a time.
    // The divisor has to be 86400.0: between integers the result would be 0.
    const double time = (14 * 3600 + 7 * 60 + 9) / 86400.0;
    // The column letter follows the position in `columns`, not the query's own field order: the
    // day is field 3 but fifth in the list, hence E. "time" and "45356+time" are words the loop
    // below turns into numbers.
    const Expected expected[] = {
        {"A1", "text", "kod", ""}, {"B1", "text", "bizonylatszam", ""}, {"G1", "text", "query_timestamp", ""},
        {"A2", "n", "1", ""},
        {"B2", "text", "0001234", ""},
        {"C2", "text", "=1+1", ""},
        {"D2", "n", "12345", ""},
        {"E2", "n", "45356", "yyyy.mm.dd."}, // 2024-03-05
        {"F2", "n", "time", "hh:mm:ss"},
        {"G2", "n", "45356+time", "yyyy.mm.dd. hh:mm:ss"}, // whole seconds, as the list shows them
        {"B3", "text", "+36 1 234 5678", ""},
        {"C3", "text", u8"Őrszentmiklósi \"Építő\" Kft.", ""},
        {"D3", "n", "-5", ""},
        {"E3", "text", "0999-12-31", ""}, // before the workbook's first day
        {"F3", "n", "0", "hh:mm:ss"},     // 24:00:00 reads as midnight
        {"B4", "text", u8"két\r\nsor", ""},
        {"E4", "text", "infinity", ""},
        {"G4", "text", "12024-01-01 10:00:00", ""},
    };
    // G3, D4 and F4 come from NULL fields, C4 from the missing client. H1 lies past the seventh
    // column and A5 past the third row.
    const char* const empty[] = {"G3", "C4", "D4", "F4", "H1", "A5"}; // NULL, and nothing beyond

    // Three rows stay below a threshold of 1000 and reach one of 0, so the same expectations run
    // against both ways of writing.
    for (const int constantMemoryFrom : {1000, 0}) {
        SCOPED_TRACE(constantMemoryFrom ? "in memory" : "row by row to disk");
        // The threshold is part of the name, so the second pass can't read back the first pass's
        // file.
        const QString path = dir.filePath(QStringLiteral("lista-%1.xlsx").arg(constantMemoryFrom));
        XlsxOptions options;
        options.sheetName = QStringLiteral(u"Küldemények");
        options.constantMemoryFrom = constantMemoryFrom;
        const ExportResult result = exportXlsx(path, q.ZQuery1, view, columns, {}, options);
        ASSERT_EQ(result.outcome, ExportResult::Written) << result.error.toStdString();
        const XlsxSheet sheet = XlsxSheet::read(path);
        ASSERT_EQ(sheet.error, QString());
        EXPECT_EQ(sheet.name, QStringLiteral(u"Küldemények"));
        EXPECT_EQ(sheet.frozenRows, 1);

        for (const Expected& e : expected) {
            SCOPED_TRACE(e.cell);
            // Asserted before the lookup, so that the comparisons below run on a cell the sheet
            // really has.
            ASSERT_TRUE(sheet.cells.contains(e.cell));
            const XlsxCell& cell = sheet.cells[e.cell];
            // True for A1, B1 and G1. The length check keeps a cell such as A11, which also ends
            // in 1, from counting as a title.
            const bool title = QByteArray(e.cell).endsWith('1') && QByteArray(e.cell).size() == 2;
            EXPECT_EQ(cell.bold, title);
            EXPECT_EQ(cell.format, QString::fromUtf8(e.format));
            if (QByteArray(e.type) == "text") {
                EXPECT_TRUE(cell.type == "s" || cell.type == "inlineStr") << cell.type.toStdString();
                EXPECT_EQ(cell.value, QString::fromUtf8(e.value));
                continue;
            }
            // A cell without a type attribute is a number in the xlsx format, so both spellings
            // pass.
            EXPECT_TRUE(cell.type.isEmpty() || cell.type == "n") << cell.type.toStdString();
            const QString value = QString::fromUtf8(e.value);
            const double wanted = value == "time"        ? time
                                  : value == "45356+time" ? 45356 + time
                                                          : value.toDouble();
            // The tolerance is in days: 1e-9 is under a tenth of a millisecond, while one second
            // is about 1.2e-5, so a time off by a second fails.
            EXPECT_NEAR(cell.value.toDouble(), wanted, 1e-9) << cell.value.toStdString();
        }
        for (const char* cell : empty)
            EXPECT_FALSE(sheet.cells.contains(cell)) << cell;

        // Widths from the values: the longest text, the title where it is longer, none too wide.
        ASSERT_EQ(sheet.widths.size(), columns.size());
        EXPECT_LT(sheet.widths[0], sheet.widths[1]) << "kod is narrower than its neighbour";
        EXPECT_GE(sheet.widths[2], QString::fromUtf8(u8"Őrszentmiklósi \"Építő\" Kft.").size());
        EXPECT_GE(sheet.widths[6], QStringLiteral("12024-01-01 10:00:00").size());
        for (const double width : sheet.widths)
            EXPECT_LE(width, 61);
    }
}

TEST_F(XlsxExportTest, MoreRowsThanASheetHoldsAreRefusedAndAnEarlierFileStays)
{
    const QString path = dir.filePath(QStringLiteral("lista.xlsx"));
    QFile earlier(path);
    ASSERT_TRUE(earlier.open(QIODevice::WriteOnly));
    earlier.write("earlier");
    earlier.close();
    XlsxOptions options;
    options.sheetRows = 3; // the title and two rows
    // Three rows and the title need four sheet rows, one more than allowed.
    EXPECT_FALSE(fitsSheet(view.rowCount(), options.sheetRows));
    EXPECT_EQ(exportXlsx(path, q.ZQuery1, view, columns, {}, options).outcome, ExportResult::Failed);
    ASSERT_TRUE(earlier.open(QIODevice::ReadOnly));
    EXPECT_EQ(earlier.readAll(), "earlier");
    earlier.close();

    // Cancelled: the earlier file stays too.
    EXPECT_EQ(exportXlsx(path, q.ZQuery1, view, columns, [](int, int) { return false; }).outcome,
              ExportResult::Cancelled);
    // The cancelled call passed no options, so the limit of three rows played no part: the
    // callback's false ended it.
    ASSERT_TRUE(earlier.open(QIODevice::ReadOnly));
    EXPECT_EQ(earlier.readAll(), "earlier");
    earlier.close();

    // Exactly as many sheet rows as needed: the limit itself still fits.
    options.sheetRows = 4;
    EXPECT_TRUE(fitsSheet(view.rowCount(), options.sheetRows));
    EXPECT_EQ(exportXlsx(path, q.ZQuery1, view, columns, {}, options).outcome, ExportResult::Written);
    // A4 is the last row allowed and holds the third kod, so nothing was dropped at the limit.
    EXPECT_EQ(XlsxSheet::read(path).cells.value("A4").value, "3");
}
