#include "rows/CsvExport.h"

#include "db/Fields.h"
#include "db/TZQuery.h"
#include "rows/CellText.h"
#include "rows/RowView.h"
#include "rows/TextFold.h"

#include <QSaveFile>
#include <string_view>

namespace {

const size_t flushSize = 1 << 20;
const int progressEvery = 8192;

bool needsQuotes(std::string_view text)
{
    if (text.empty())
        return false;
    if (text.front() == ' ' || text.back() == ' ' || text.front() == '\t' || text.back() == '\t')
        return true;
    for (const char c : text) {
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

void appendTwoDigits(char* at, int value)
{
    at[0] = char('0' + value / 10);
    at[1] = char('0' + value % 10);
}

void appendDate(std::string& out, QDate date)
{
    int year = 0, month = 0, day = 0;
    date.getDate(&year, &month, &day);
    char text[10] = {0, 0, 0, 0, '-', 0, 0, '-', 0, 0};
    appendTwoDigits(text + 5, month);
    appendTwoDigits(text + 8, day);
    if (year < 1 || year > 9999) {
        out += std::to_string(year);
        out.append(text + 4, 6);
        return;
    }
    appendTwoDigits(text, year / 100);
    appendTwoDigits(text + 2, year % 100);
    out.append(text, 10);
}

void appendTime(std::string& out, QTime time)
{
    char text[8] = {0, 0, ':', 0, 0, ':', 0, 0};
    appendTwoDigits(text, time.hour());
    appendTwoDigits(text + 3, time.minute());
    appendTwoDigits(text + 6, time.second());
    out.append(text, 8);
}

bool digitsAt(std::string_view s, std::initializer_list<size_t> positions)
{
    for (const size_t i : positions) {
        if (s[i] < '0' || s[i] > '9')
            return false;
    }
    return true;
}

// The server's own text when it already is the ISO form the file wants (the usual case),
// else empty: then the value is read and written out.
std::string_view serverIsoForm(FieldKind kind, std::string_view raw)
{
    const bool date = raw.size() >= 10 && raw[4] == '-' && raw[7] == '-' && digitsAt(raw, {0, 1, 2, 3, 5, 6, 8, 9})
                      && (raw.size() < 3 || raw.substr(raw.size() - 3) != " BC");
    auto timeAt = [&](size_t at) {
        return raw.size() >= at + 8 && raw[at + 2] == ':' && raw[at + 5] == ':'
               && digitsAt(raw, {at, at + 1, at + 3, at + 4, at + 6, at + 7}) && raw.substr(at, 2) < "24";
    };
    switch (kind) {
    case FieldKind::Date:
        return date && (raw.size() == 10 || raw[10] == ' ') ? raw.substr(0, 10) : std::string_view();
    case FieldKind::Time:
        return timeAt(0) && (raw.size() == 8 || raw[8] == '.') ? raw.substr(0, 8) : std::string_view();
    case FieldKind::DateTime:
        return date && raw.size() >= 19 && raw[10] == ' ' && timeAt(11) ? raw.substr(0, 19) : std::string_view();
    case FieldKind::Integer:
    case FieldKind::String:
    case FieldKind::Blob:
        break;
    }
    return {};
}

// A date, a time or both, as read into the field.
void appendReadValue(std::string& out, const TField& field, int row)
{
    if (field.kind() != FieldKind::Time)
        appendDate(out, field.dateAt(row));
    if (field.kind() == FieldKind::DateTime)
        out += ' ';
    if (field.kind() != FieldKind::Date)
        appendTime(out, field.timeAt(row));
}

// Text the list composes itself (titles, the words for stored values): UTF-8 already.
void appendWords(std::string& out, const QString& words)
{
    const QByteArray utf8 = words.toUtf8();
    appendField(out, std::string_view(utf8.constData(), size_t(utf8.size())));
}

} // namespace

CsvLines::CsvLines(std::vector<const TField*> fields, std::vector<const ComputedColumn*> computed)
    : m_fields(std::move(fields)), m_computed(std::move(computed)), m_utf8(displayIsUtf8())
{
}

void CsvLines::appendTitles(std::string& out) const
{
    for (size_t i = 0; i < m_fields.size(); ++i) {
        if (i > 0)
            out += ';';
        appendWords(out, m_fields[i] ? m_fields[i]->DisplayLabel() : m_computed[i]->title);
    }
    out += "\r\n";
}

void CsvLines::appendRow(std::string& out, int row) const
{
    for (size_t i = 0; i < m_fields.size(); ++i) {
        if (i > 0)
            out += ';';
        if (m_fields[i])
            appendValue(out, *m_fields[i], row);
        else
            appendWords(out, m_computed[i]->text(row));
    }
    out += "\r\n";
}

void CsvLines::appendValue(std::string& out, const TField& field, int row) const
{
    if (field.isNullAt(row))
        return;
    switch (field.kind()) {
    case FieldKind::Integer: {
        const std::string_view digits = field.textAt(row);
        if (digits.size() < 10)
            out += digits;
        else
            out += std::to_string(field.integerAt(row));
        return;
    }
    case FieldKind::String:
        if (field.valueWords())
            appendWords(out, cellText(field, row, {}));
        else
            appendText(out, field.textAt(row));
        return;
    case FieldKind::Date:
    case FieldKind::Time:
    case FieldKind::DateTime:
        if (const std::string_view iso = serverIsoForm(field.kind(), field.textAt(row)); !iso.empty())
            out += iso;
        else if (field.beyondCalendarAt(row)) // infinity, a year above 9999: as the list shows it
            appendText(out, field.textAt(row));
        else
            appendReadValue(out, field, row);
        return;
    case FieldKind::Blob: {
        const QByteArray bytes = field.bytesAt(row);
        appendText(out, std::string_view(bytes.constData(), size_t(bytes.size())));
        return;
    }
    }
}

// Cells are in the display's 8-bit encoding; the file is UTF-8, decoded as the list decodes.
void CsvLines::appendText(std::string& out, std::string_view text) const
{
    const QByteArrayView bytes(text.data(), qsizetype(text.size()));
    if (m_utf8 && bytes.isValidUtf8()) {
        appendField(out, text);
        return;
    }
    const QByteArray utf8 = QString::fromLocal8Bit(bytes).toUtf8();
    appendField(out, std::string_view(utf8.constData(), size_t(utf8.size())));
}

CsvResult writeCsv(QIODevice& out, const TZQuery& query, const RowView& view, const std::vector<int>& columns,
                   const CsvProgress& progress)
{
    std::vector<const TField*> fields;
    std::vector<const ComputedColumn*> computed;
    const size_t fieldCount = query.Fields().size();
    for (const int column : columns) {
        const bool isField = size_t(column) < fieldCount;
        fields.push_back(isField ? query.Fields()[size_t(column)] : nullptr);
        computed.push_back(isField ? nullptr : &view.computedColumns()[size_t(column) - fieldCount]);
    }
    const CsvLines lines(std::move(fields), std::move(computed));
    std::string buffer;
    buffer.reserve(flushSize + 64 * 1024);
    buffer += "\xEF\xBB\xBF";
    lines.appendTitles(buffer);
    auto flush = [&] {
        // A write cut short (a full disk) tells no reason; trying the rest again does.
        for (size_t done = 0; done < buffer.size();) {
            const qint64 written = out.write(buffer.data() + done, qint64(buffer.size() - done));
            if (written <= 0)
                return false;
            done += size_t(written);
        }
        buffer.clear();
        return true;
    };
    const int total = view.rowCount();
    for (int row = 0; row < total; ++row) {
        if (progress && row % progressEvery == 0 && !progress(row, total))
            return {CsvResult::Cancelled, {}};
        lines.appendRow(buffer, view.queryRow(row));
        if (buffer.size() >= flushSize && !flush())
            return {CsvResult::Failed, out.errorString()};
    }
    if (!flush())
        return {CsvResult::Failed, out.errorString()};
    if (progress)
        progress(total, total);
    return {};
}

CsvResult exportCsv(const QString& path, const TZQuery& query, const RowView& view, const std::vector<int>& columns,
                    const CsvProgress& progress)
{
    QSaveFile file(path);
    // Unbuffered: writeCsv buffers, and sees every write the system cuts short.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return {CsvResult::Failed, file.errorString()};
    const CsvResult result = writeCsv(file, query, view, columns, progress);
    if (result.outcome != CsvResult::Written) {
        file.cancelWriting();
        return result;
    }
    if (!file.commit())
        return {CsvResult::Failed, file.errorString()};
    return result;
}
