/*
 * Hands exports one typed cell at a time and walks them through the rows a view shows. Both
 * constructors fill two parallel lists in which a column has either a field or a computed column.
 * cell() passes on the server's own text where its form already fits and otherwise composes the
 * text in m_scratch. As m_scratch and m_bytes are shared by all cells, a cell's text has to be
 * used before the next one is asked for.
 */
#include "rows/ExportCells.h"

#include "db/Fields.h"
#include "db/TZQuery.h"
#include "rows/CellText.h"
#include "rows/RowView.h"
#include "rows/TextFold.h"

namespace {

// A cancel is noticed only at these steps, so up to this many rows may still be written after the
// user asks.
const int progressEvery = 8192;

// Writes exactly two characters and no terminator; `value` has to be within 0 to 99.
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
    // Four places cannot hold such a year: it is written at its own length, followed by the last
    // six characters of the template, "-MM-DD".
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

// Does not check the length: callers test the size first, in the same && chain.
bool digitsAt(std::string_view s, std::initializer_list<size_t> positions)
{
    for (const size_t i : positions) {
        if (s[i] < '0' || s[i] > '9')
            return false;
    }
    return true;
}

// The server's own text when it already is the ISO form wanted (the usual case), else empty:
// then the value is read and written out.
std::string_view serverIsoForm(FieldKind kind, std::string_view raw)
{
    // "0044-03-15 BC" has the right shape too, but cutting it to ten characters would lose the
    // era, so it is left to be read.
    const bool date = raw.size() >= 10 && raw[4] == '-' && raw[7] == '-' && digitsAt(raw, {0, 1, 2, 3, 5, 6, 8, 9})
                      && (raw.size() < 3 || raw.substr(raw.size() - 3) != " BC");
    auto timeAt = [&](size_t at) {
        // Two digits compare as text just as they do as numbers, so an hour of 24 is turned away
        // here.
        return raw.size() >= at + 8 && raw[at + 2] == ':' && raw[at + 5] == ':'
               && digitsAt(raw, {at, at + 1, at + 3, at + 4, at + 6, at + 7}) && raw.substr(at, 2) < "24";
    };
    switch (kind) {
    case FieldKind::Date:
        return date && (raw.size() == 10 || raw[10] == ' ') ? raw.substr(0, 10) : std::string_view();
    case FieldKind::Time:
        // A fraction is cut off, "14:07:09.25" giving "14:07:09"; anything else after the seconds,
        // such as an offset, sends the value to be read.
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

ExportCell::Kind cellKind(FieldKind kind)
{
    switch (kind) {
    case FieldKind::Integer:
        return ExportCell::Kind::Integer;
    case FieldKind::Date:
        return ExportCell::Kind::Date;
    case FieldKind::Time:
        return ExportCell::Kind::Time;
    case FieldKind::DateTime:
        return ExportCell::Kind::DateTime;
    case FieldKind::String:
    case FieldKind::Blob:
        break;
    }
    return ExportCell::Kind::Text;
}

} // namespace

ExportCells::ExportCells(std::vector<const TField*> fields, std::vector<const ComputedColumn*> computed)
    : m_fields(std::move(fields)), m_computed(std::move(computed)), m_utf8(displayIsUtf8())
{
    // Pads the shorter list with nullptr, so that both can be indexed by the same column even when
    // no computed columns are given.
    m_computed.resize(m_fields.size());
}

// Only pointers are kept, so the fields and the computed columns must outlive this object. With 5
// fields, column 6 is computed column 1.
ExportCells::ExportCells(const TZQuery& query, const RowView& view, const std::vector<int>& columns)
    : m_utf8(displayIsUtf8())
{
    const size_t fieldCount = query.Fields().size();
    for (const int column : columns) {
        const bool isField = size_t(column) < fieldCount;
        m_fields.push_back(isField ? query.Fields()[size_t(column)] : nullptr);
        m_computed.push_back(isField ? nullptr : &view.computedColumns()[size_t(column) - fieldCount]);
    }
}

QString ExportCells::title(size_t column) const
{
    return m_fields[column] ? m_fields[column]->DisplayLabel() : m_computed[column]->title;
}

ExportCell ExportCells::cell(size_t column, int row) const
{
    const TField* field = m_fields[column];
    if (!field)
        return {ExportCell::Kind::Text, words(m_computed[column]->text(row))};
    // The default cell has kind Null, which keeps NULL apart from an empty string, exported as
    // Text.
    if (field->isNullAt(row))
        return {};
    ExportCell cell{cellKind(field->kind()), {}};
    switch (field->kind()) {
    case FieldKind::Integer:
        cell.integer = field->integerAt(row);
        cell.text = field->textAt(row);
        // Nine characters always fit an int (999999999 is below 2147483647), so shorter text is
        // passed on uncopied. From ten on the value may not fit, and the text is made from
        // cell.integer so that the two agree.
        if (cell.text.size() >= 10) { // as the list reads it
            m_scratch = std::to_string(cell.integer);
            cell.text = m_scratch;
        }
        return cell;
    case FieldKind::String:
        cell.text = field->valueWords() ? words(cellText(*field, row, {})) : utf8(field->textAt(row));
        return cell;
    case FieldKind::Date:
    case FieldKind::Time:
    case FieldKind::DateTime:
        cell.text = serverIsoForm(field->kind(), field->textAt(row));
        if (!cell.text.empty())
            return cell;
        // Asked only after the ISO test: infinity and five-digit years cannot pass that one, so
        // the usual cell is spared this check.
        if (field->beyondCalendarAt(row))
            return {ExportCell::Kind::Text, utf8(field->textAt(row))};
        // appendReadValue only appends, so what an earlier cell left has to go first.
        m_scratch.clear();
        appendReadValue(m_scratch, *field, row);
        cell.text = m_scratch;
        return cell;
    case FieldKind::Blob: {
        // Kept in a member because utf8 may return a view of these very bytes, which a local array
        // would take with it on return.
        m_bytes = field->bytesAt(row);
        cell.text = utf8(std::string_view(m_bytes.constData(), size_t(m_bytes.size())));
        return cell;
    }
    }
    return cell;
}

// Cells are in the display's 8-bit encoding; exports are UTF-8, decoded as the list decodes.
std::string_view ExportCells::utf8(std::string_view text) const
{
    const QByteArrayView bytes(text.data(), qsizetype(text.size()));
    // Nothing is copied here: the result points at the caller's bytes and lives only as long as
    // they do.
    if (m_utf8 && bytes.isValidUtf8())
        return text;
    // Also reached on a UTF-8 display when the bytes are not valid; decoding replaces the bad
    // ones, so the result is valid UTF-8 either way.
    const QByteArray converted = QString::fromLocal8Bit(bytes).toUtf8();
    m_scratch.assign(converted.constData(), size_t(converted.size()));
    return m_scratch;
}

// Text the list composes itself (titles, the words for stored values): UTF-8 already.
std::string_view ExportCells::words(const QString& words) const
{
    const QByteArray converted = words.toUtf8();
    m_scratch.assign(converted.constData(), size_t(converted.size()));
    return m_scratch;
}

ExportResult::Outcome forEachShownRow(const RowView& view, const ExportProgress& progress,
                                      const std::function<bool(int queryRow)>& write)
{
    const int total = view.rowCount();
    for (int row = 0; row < total; ++row) {
        // Asked before the row is written: at row 0, then at 8192, 16384 and so on, so an export
        // can be cancelled before its first row.
        if (progress && row % progressEvery == 0 && !progress(row, total))
            return ExportResult::Cancelled;
        if (!write(view.queryRow(row)))
            return ExportResult::Failed;
    }
    // The closing call reports the full count, for an empty view too. Its answer is ignored, since
    // every row is already written.
    if (progress)
        progress(total, total);
    return ExportResult::Written;
}
