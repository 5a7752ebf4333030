/*
 * Builds a one-sheet workbook from the rows a list shows, in a temporary folder, and copies it to
 * the user's path only once it is complete. Titles go first and rows follow from top to bottom,
 * because the library's constant memory mode cannot return to an earlier row. SheetWriter keeps
 * the first library error and each column's width as cells pass through it; finish() sets those
 * widths, so it has to run after the last row and before the workbook is closed.
 */
#include "xlsx/XlsxExport.h"

#include "rows/RowView.h"

#include <QFile>
#include <QSaveFile>
#include <QTemporaryDir>
#include <algorithm>
#include <memory>
#include <xlsxwriter.h>

namespace {

// The characters a cell holds.
const size_t cellCharacters = 32767;
// Column widths, in characters.
const double narrowest = 4;
const double widest = 60;

// Closing is also what frees a workbook, so each early return of the export goes through here. The
// result is dropped because that export has already failed or been cancelled.
struct CloseWorkbook {
    void operator()(lxw_workbook* book) const { workbook_close(book); }
};
using Workbook = std::unique_ptr<lxw_workbook, CloseWorkbook>;

// In UTF-8 the later bytes of a character have the form 10xxxxxx: "é" is C3 A9, and only C3 counts
// as a character.
bool isContinuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

// `text` cut after `most` characters, at a character's end.
std::string_view firstCharacters(std::string_view text, size_t most)
{
    size_t count = 0;
    // The cut falls on the first byte of the character after the last one kept. With "éa" and most
    // = 1, "é" raises count to 1, A9 is passed over, and "a" at index 2 ends the text at two
    // bytes.
    for (size_t i = 0; i < text.size(); ++i) {
        if (!isContinuation(text[i]) && count++ == most)
            return text.substr(0, i);
    }
    return text;
}

size_t characters(std::string_view text)
{
    return size_t(std::count_if(text.begin(), text.end(), [](char c) { return !isContinuation(c); }));
}

// The caller checks that the range lies within the text; the characters are taken to be digits.
int numberAt(std::string_view text, size_t at, size_t length)
{
    int value = 0;
    for (size_t i = at; i < at + length; ++i)
        value = value * 10 + (text[i] - '0');
    return value;
}

// A date, a time or both in ISO form as the workbook counts them; false for a day before the
// workbook's calendar begins (1900), which then goes as text.
bool workbookDateTime(ExportCell::Kind kind, std::string_view iso, lxw_datetime& out)
{
    // Parts that the kind lacks stay zero; a time alone keeps year, month and day at 0.
    out = {};
    size_t timeAt = 0;
    if (kind != ExportCell::Kind::Time) {
        // The hyphen must follow a four-digit year: "12024-01-01" has a digit at index 4 and goes
        // as text.
        if (iso.size() < 10 || iso[4] != '-')
            return false;
        out.year = numberAt(iso, 0, 4);
        out.month = numberAt(iso, 5, 2);
        out.day = numberAt(iso, 8, 2);
        if (out.year < 1900)
            return false;
        // Ten characters of date and one separator: in "2024-03-05 14:07:09" the hour is at 11,
        // the minutes at 14 and the seconds at 17.
        timeAt = 11;
    }
    if (kind != ExportCell::Kind::Date) {
        if (iso.size() < timeAt + 8)
            return false;
        out.hour = numberAt(iso, timeAt, 2);
        out.min = numberAt(iso, timeAt + 3, 2);
        out.sec = numberAt(iso, timeAt + 6, 2);
    }
    return true;
}

class SheetWriter {
public:
    SheetWriter(lxw_workbook* book, const XlsxOptions& options, size_t columns)
        : m_name(options.sheetName.toUtf8()), m_sheet(workbook_add_worksheet(book, options.sheetName.isEmpty() ? nullptr : m_name.data())),
          m_bold(workbook_add_format(book)), m_widths(columns, narrowest)
    {
        format_set_bold(m_bold);
        // Kept in the order date, time, both, since cell() finds the format by the kind's distance
        // from Kind::Date. The three kinds must follow one another in this order in the enum too.
        const char* formats[] = {"yyyy.mm.dd.", "hh:mm:ss", "yyyy.mm.dd. hh:mm:ss"};
        for (size_t i = 0; i < 3; ++i) {
            m_dateTime[i] = workbook_add_format(book);
            format_set_num_format(m_dateTime[i], formats[i]);
        }
    }
    bool ready() const { return m_sheet && m_bold; }

    void title(size_t column, const QString& title)
    {
        const QByteArray utf8 = title.toUtf8();
        check(worksheet_write_string(m_sheet, 0, lxw_col_t(column), utf8.constData(), m_bold));
        // One more character for the bold type: "Kód" is 3 characters, passed on as 4, and widen()
        // makes the width 5.
        widen(column, characters(std::string_view(utf8.constData(), size_t(utf8.size()))) + 1);
    }

    void cell(lxw_row_t row, size_t column, const ExportCell& cell)
    {
        const auto col = lxw_col_t(column);
        switch (cell.kind) {
        case ExportCell::Kind::Null:
            return;
        case ExportCell::Kind::Integer:
            check(worksheet_write_number(m_sheet, row, col, cell.integer, nullptr));
            widen(column, cell.text.size());
            return;
        case ExportCell::Kind::Date:
        case ExportCell::Kind::Time:
        case ExportCell::Kind::DateTime: {
            lxw_datetime value;
            if (workbookDateTime(cell.kind, cell.text, value)) {
                const size_t format = size_t(cell.kind) - size_t(ExportCell::Kind::Date);
                check(worksheet_write_datetime(m_sheet, row, col, &value, m_dateTime[format]));
                // The format ends the date with a dot that the ISO text lacks: "2024-03-05" is 10
                // characters, "2024.03.05." is 11.
                widen(column, cell.text.size() + 1);
                return;
            }
            // Goes on to the text branch below the switch, so a day such as 1848-03-15 is written
            // as its text.
            break;
        }
        case ExportCell::Kind::Text:
            break;
        }
        const std::string_view text = firstCharacters(cell.text, cellCharacters);
        // A view need not end in a zero byte, which the library's string call needs; the member's
        // buffer is reused from cell to cell.
        m_text.assign(text.data(), text.size());
        check(worksheet_write_string(m_sheet, row, col, m_text.c_str(), nullptr));
        widen(column, characters(text));
    }

    void finish()
    {
        for (size_t column = 0; column < m_widths.size(); ++column)
            check(worksheet_set_column(m_sheet, lxw_col_t(column), lxw_col_t(column), m_widths[column], nullptr));
        // Row 1, column 0 is the first cell that scrolls, so the title row alone stays in place.
        worksheet_freeze_panes(m_sheet, 1, 0);
    }

    lxw_error error() const { return m_error; }

private:
    // The first error is the one reported; later calls, whether they succeed or fail, do not
    // replace it.
    void check(lxw_error error)
    {
        if (m_error == LXW_NO_ERROR)
            m_error = error;
    }
    void widen(size_t column, size_t characters)
    {
        // The present width is the lower bound, so a column only grows: 10 characters ask for 11,
        // and a later value of 5 leaves it at 11. Widths start at 4 and stop at 60, which keeps
        // the lower bound from passing the upper one, as clamp requires.
        m_widths[column] = std::clamp(double(characters) + 1, m_widths[column], widest);
    }

    // Must stay declared before m_sheet, whose initialiser reads it.
    QByteArray m_name;
    lxw_worksheet* m_sheet;
    lxw_format* m_bold;
    lxw_format* m_dateTime[3] = {};
    std::vector<double> m_widths;
    std::string m_text;
    lxw_error m_error = LXW_NO_ERROR;
};

QString libraryError(lxw_error error) { return QString::fromUtf8(lxw_strerror(error)); }

// The finished workbook into `path` at once, through a file beside it.
ExportResult copyInto(const QString& path, const QString& written)
{
    QFile from(written);
    if (!from.open(QIODevice::ReadOnly))
        return {ExportResult::Failed, from.errorString()};
    QSaveFile to(path);
    if (!to.open(QIODevice::WriteOnly))
        return {ExportResult::Failed, to.errorString()};
    QByteArray chunk;
    // An empty chunk means either the end or a read error, so the error is looked at after the
    // loop, before anything is committed.
    while (!(chunk = from.read(1 << 20)).isEmpty()) {
        if (to.write(chunk) != chunk.size()) {
            to.cancelWriting();
            return {ExportResult::Failed, to.errorString()};
        }
    }
    if (from.error() != QFileDevice::NoError) {
        to.cancelWriting();
        return {ExportResult::Failed, from.errorString()};
    }
    // The file at `path` is replaced only here; until then the data is in QSaveFile's temporary
    // file.
    if (!to.commit())
        return {ExportResult::Failed, to.errorString()};
    return {};
}

} // namespace

ExportResult exportXlsx(const QString& path, const TZQuery& query, const RowView& view, const std::vector<int>& columns,
                        const ExportProgress& progress, const XlsxOptions& options)
{
    if (!fitsSheet(view.rowCount(), options.sheetRows))
        return {ExportResult::Failed, QStringLiteral(u"legfeljebb %1 sor fér egy munkalapra").arg(options.sheetRows - 1)};
    // Declared before the workbook so that it is destroyed after it: on an early return the book
    // is still closed into an existing folder.
    const QTemporaryDir temp;
    if (!temp.isValid())
        return {ExportResult::Failed, temp.errorString()};
    const QByteArray written = QFile::encodeName(temp.filePath(QStringLiteral("lista.xlsx")));
    QByteArray tempDir = QFile::encodeName(temp.path());
    lxw_workbook_options bookOptions{};
    bookOptions.constant_memory = view.rowCount() >= options.constantMemoryFrom ? LXW_TRUE : LXW_FALSE;
    bookOptions.tmpdir = tempDir.data();
    Workbook book(workbook_new_opt(written.constData(), &bookOptions));
    if (!book)
        return {ExportResult::Failed, libraryError(LXW_ERROR_MEMORY_MALLOC_FAILED)};

    const ExportCells cells(query, view, columns);
    SheetWriter sheet(book.get(), options, cells.columnCount());
    if (!sheet.ready())
        return {ExportResult::Failed, libraryError(LXW_ERROR_MEMORY_MALLOC_FAILED)};
    for (size_t column = 0; column < cells.columnCount(); ++column)
        sheet.title(column, cells.title(column));
    // Row 0 holds the titles, so the counter is raised before each row is written and the first
    // one lands on row 1.
    lxw_row_t line = 0;
    const ExportResult::Outcome outcome = forEachShownRow(view, progress, [&](int row) {
        ++line;
        for (size_t column = 0; column < cells.columnCount(); ++column)
            sheet.cell(line, column, cells.cell(column, row));
        // Looked at once per row, so the remaining cells of a failing row are still tried.
        return sheet.error() == LXW_NO_ERROR;
    });
    if (outcome == ExportResult::Cancelled)
        return {ExportResult::Cancelled, {}};
    if (outcome == ExportResult::Failed)
        return {ExportResult::Failed, libraryError(sheet.error())};
    sheet.finish();
    if (sheet.error() != LXW_NO_ERROR)
        return {ExportResult::Failed, libraryError(sheet.error())};
    // The library writes the file while closing, so this comes before the copy and its error
    // counts. release() keeps the deleter from closing the freed workbook again.
    if (const lxw_error closed = workbook_close(book.release()); closed != LXW_NO_ERROR)
        return {ExportResult::Failed, libraryError(closed)};
    return copyInto(path, QFile::decodeName(written));
}
