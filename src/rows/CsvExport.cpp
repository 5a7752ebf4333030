/*
 * Writes the rows a list shows as CSV text. exportCsv opens a QSaveFile and passes it to writeCsv,
 * which gathers lines in a buffer and writes them out about a megabyte at a time. CsvLines makes
 * each line from the cells of ExportCells, quoting where needed. The outcome of writeCsv decides
 * whether exportCsv commits the file or cancels it.
 */
#include "rows/CsvExport.h"

#include <QSaveFile>
#include <string_view>

namespace {

const size_t flushSize = 1 << 20;

bool needsQuotes(std::string_view text)
{
    // front() and back() below need at least one character.
    if (text.empty())
        return false;
    if (text.front() == ' ' || text.back() == ' ' || text.front() == '\t' || text.back() == '\t')
        return true;
    for (const char c : text) {
        // A comma needs no quotes, as the separator here is a semicolon.
        if (c == ';' || c == '"' || c == '\r' || c == '\n')
            return true;
    }
    return false;
}

void appendField(std::string& out, std::string_view text)
{
    if (!needsQuotes(text)) {
        out += text;
        return;
    }
    out += '"';
    // Copies the text piece by piece between its quotes: a"b gives a, then two quotes, then b from
    // start 2. When the text ends in a quote, start equals its size and the last piece is empty.
    for (size_t start = 0;;) {
        const size_t quote = text.find('"', start);
        out += text.substr(start, (quote == std::string_view::npos ? text.size() : quote) - start);
        if (quote == std::string_view::npos)
            break;
        out += "\"\"";
        start = quote + 1;
    }
    out += '"';
}

} // namespace

CsvLines::CsvLines(std::vector<const TField*> fields, std::vector<const ComputedColumn*> computed)
    : m_cells(std::move(fields), std::move(computed))
{
}

void CsvLines::appendTitles(std::string& out) const
{
    for (size_t i = 0; i < m_cells.columnCount(); ++i) {
        if (i > 0)
            out += ';';
        const QByteArray utf8 = m_cells.title(i).toUtf8();
        appendField(out, std::string_view(utf8.constData(), size_t(utf8.size())));
    }
    out += "\r\n";
}

void CsvLines::appendRow(std::string& out, int row) const
{
    for (size_t i = 0; i < m_cells.columnCount(); ++i) {
        if (i > 0)
            out += ';';
        const ExportCell cell = m_cells.cell(i, row);
        if (cell.kind == ExportCell::Kind::Text)
            appendField(out, cell.text);
        else
            out += cell.text; // digits or ISO form: nothing to quote
    }
    out += "\r\n";
}

ExportResult writeCsv(QIODevice& out, const TZQuery& query, const RowView& view, const std::vector<int>& columns,
                      const ExportProgress& progress)
{
    const CsvLines lines(ExportCells(query, view, columns));
    std::string buffer;
    // The buffer is flushed only after a row has taken it to flushSize, so it runs over by up to
    // one row; the extra 64 KiB makes room for that without a reallocation.
    buffer.reserve(flushSize + 64 * 1024);
    // Goes into the buffer ahead of the titles, since a byte-order mark counts only at the very
    // start of the file.
    buffer += "\xEF\xBB\xBF";
    lines.appendTitles(buffer);
    auto flush = [&] {
        // A write cut short (a full disk) tells no reason; trying the rest again does.
        for (size_t done = 0; done < buffer.size();) {
            const qint64 written = out.write(buffer.data() + done, qint64(buffer.size() - done));
            // Zero counts as a failure too; otherwise a device that takes nothing would keep this
            // loop running forever.
            if (written <= 0)
                return false;
            done += size_t(written);
        }
        buffer.clear();
        return true;
    };
    const ExportResult::Outcome outcome = forEachShownRow(view, progress, [&](int row) {
        lines.appendRow(buffer, row);
        // False comes only from a failed flush; a row that leaves the buffer below flushSize just
        // waits there.
        return buffer.size() < flushSize || flush();
    });
    // The last rows are still in the buffer here, and so are the titles when the view has no rows.
    // After a cancelled or failed run they are not written.
    if (outcome == ExportResult::Written && !flush())
        return {ExportResult::Failed, out.errorString()};
    return {outcome, outcome == ExportResult::Failed ? out.errorString() : QString()};
}

ExportResult exportCsv(const QString& path, const TZQuery& query, const RowView& view, const std::vector<int>& columns,
                       const ExportProgress& progress)
{
    QSaveFile file(path);
    // Unbuffered: writeCsv buffers, and sees every write the system cuts short.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return {ExportResult::Failed, file.errorString()};
    const ExportResult result = writeCsv(file, query, view, columns, progress);
    if (result.outcome != ExportResult::Written) {
        file.cancelWriting();
        return result;
    }
    // Replacing the file can still fail after every write went through, so Written is not final
    // until this succeeds.
    if (!file.commit())
        return {ExportResult::Failed, file.errorString()};
    return result;
}
