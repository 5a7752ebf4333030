/*
 * Turns the text cells of a libpq result into typed values for fields declared in advance. A field
 * enters itself in its query when built; bind() then ties it to one result, finding the column by
 * name and refusing a server type that the field's kind cannot read. Until unbind(), the readers
 * fetch cells by row through one bounds check and convert them on each call, keeping no value. The
 * result is only borrowed, so the views handed out die with it.
 */
#include "db/Fields.h"

#include "db/ColumnText.h"
#include "db/DbError.h"
#include "db/TZConnection.h"
#include "db/TZQuery.h"

#include <algorithm>

namespace {

// Server type OIDs (pg_type.dat).
enum : Oid {
    BOOLOID = 16, BYTEAOID = 17, INT8OID = 20, INT2OID = 21, INT4OID = 23, TEXTOID = 25,
    OIDOID = 26, FLOAT4OID = 700, FLOAT8OID = 701, ABSTIMEOID = 702, MONEYOID = 790, BPCHAROID = 1042,
    VARCHAROID = 1043, DATEOID = 1082, TIMEOID = 1083, TIMESTAMPOID = 1114, TIMESTAMPTZOID = 1184,
    NUMERICOID = 1700,
};

// The array types that come with PostgreSQL 15 (typcategory 'A' below the first user OID,
// 16384), sorted; a column of any of them reads as long text. Those from 12000 up belong to
// the system views and the information schema, numbered by initdb in the order of its scripts.
bool builtInArray(Oid type)
{
    static const Oid arrays[] = {
           22,    30,   143,   199,   210,   270,   271,   272,   273,   629,   651,   719,   775,   791,
         1000,  1001,  1002,  1003,  1005,  1006,  1007,  1008,  1009,  1010,  1011,  1012,  1013,  1014,
         1015,  1016,  1017,  1018,  1019,  1020,  1021,  1022,  1027,  1028,  1034,  1040,  1041,  1115,
         1182,  1183,  1185,  1187,  1231,  1263,  1270,  1561,  1563,  2201,  2207,  2208,  2209,  2210,
         2211,  2949,  2951,  3221,  3643,  3644,  3645,  3735,  3770,  3807,  3905,  3907,  3909,  3911,
         3913,  3927,  4073,  4090,  4097,  4192,  5039,  6150,  6151,  6152,  6153,  6155,  6157, 10000,
        10002, 10004, 10006, 10008, 10010, 10012, 10014, 10016, 10018, 10020, 10022, 10024, 10026, 10028,
        10030, 10032, 10034, 10036, 10038, 10040, 10042, 10044, 10046, 10048, 10050, 10052, 10053, 10055,
        10057, 10058, 10059, 10061, 10063, 10065, 10067, 10069, 10071, 10073, 10075, 10077, 10079, 10081,
        10083, 10085, 10087, 10089, 10091, 10093, 10094, 10096, 10098, 10100, 10102, 10104, 10106, 10108,
        10110, 10112, 10113, 12001, 12006, 12011, 12015, 12019, 12024, 12029, 12034, 12039, 12044, 12049,
        12054, 12059, 12064, 12069, 12074, 12078, 12082, 12086, 12091, 12096, 12100, 12105, 12111, 12115,
        12119, 12123, 12127, 12131, 12135, 12139, 12143, 12148, 12153, 12158, 12162, 12167, 12171, 12176,
        12180, 12184, 12189, 12193, 12197, 12202, 12206, 12210, 12215, 12219, 12223, 12228, 12233, 12237,
        12241, 12245, 12250, 12254, 12258, 12263, 12267, 12272, 12276, 12281, 12286, 12290, 12294, 12298,
        12303, 12308, 12313, 12318, 12323, 12328, 12333, 12337, 13220, 13223, 13225, 13228, 13231, 13233,
        13237, 13242, 13246, 13251, 13256, 13261, 13266, 13271, 13276, 13281, 13286, 13291, 13296, 13301,
        13306, 13311, 13316, 13321, 13326, 13330, 13335, 13340, 13345, 13349, 13354, 13359, 13363, 13368,
        13373, 13378, 13383, 13387, 13392, 13397, 13402, 13407, 13412, 13417, 13422, 13426, 13431, 13436,
        13441, 13446, 13451, 13455, 13460, 13464, 13469, 13474, 13479, 13484, 13489, 13494, 13499, 13504,
        13508, 13512, 13516, 13520, 13525, 13529, 13533, 13538, 13542, 13546, 13551, 13556,
    };
    // The search needs the table ascending: an entry added out of place can be missed, and
    // columnKindOf() then gives String instead of Memo.
    return std::binary_search(std::begin(arrays), std::end(arrays), type);
}

// The zero of a date-time value: a missing or invalid date reads as this day.
QDate dayZero() { return QDate(1899, 12, 30); }

} // namespace

// Folds ASCII letters only, as Qt does for byte arrays; other letters have to match byte for byte.
bool sameName(std::string_view a, std::string_view b)
{
    return QByteArrayView(a.data(), qsizetype(a.size())).compare(QByteArrayView(b.data(), qsizetype(b.size())),
                                                                  Qt::CaseInsensitive) == 0;
}

const char* kindName(FieldKind kind)
{
    switch (kind) {
    case FieldKind::Integer: return "Integer";
    case FieldKind::String: return "String";
    case FieldKind::Date: return "Date";
    case FieldKind::Time: return "Time";
    case FieldKind::DateTime: return "DateTime";
    case FieldKind::Blob: return "Blob";
    }
    return "";
}

const char* kindName(ColumnKind kind)
{
    switch (kind) {
    case ColumnKind::SmallInt: return "SmallInt";
    case ColumnKind::Integer: return "Integer";
    case ColumnKind::LargeInt: return "LargeInt";
    case ColumnKind::Float: return "Float";
    case ColumnKind::Boolean: return "Boolean";
    case ColumnKind::String: return "String";
    case ColumnKind::Memo: return "Memo";
    case ColumnKind::Blob: return "Blob";
    case ColumnKind::Date: return "Date";
    case ColumnKind::Time: return "Time";
    case ColumnKind::DateTime: return "DateTime";
    }
    return "";
}

// varchar(20) arrives with typmod 24, the length plus 4, and becomes String; without a length it
// becomes Memo, which only a Blob field accepts.
ColumnKind columnKindOf(Oid type, int typmod)
{
    switch (type) {
    case INT2OID: return ColumnKind::SmallInt;
    case INT4OID:
    case OIDOID: return ColumnKind::Integer;
    case INT8OID: return ColumnKind::LargeInt;
    case FLOAT4OID:
    case FLOAT8OID:
    case NUMERICOID:
    case MONEYOID: return ColumnKind::Float;
    case BOOLOID: return ColumnKind::Boolean;
    case TEXTOID: return ColumnKind::Memo;
    case VARCHAROID: return typmod > 0 ? ColumnKind::String : ColumnKind::Memo; // typmod -1: no length
    case BYTEAOID: return ColumnKind::Blob;
    case DATEOID: return ColumnKind::Date;
    case TIMEOID: return ColumnKind::Time;
    case TIMESTAMPOID:
    case TIMESTAMPTZOID:
    case ABSTIMEOID: return ColumnKind::DateTime;
    // char(n) has no case of its own and ends here as String; bind() notes its blank padding
    // separately.
    default: return builtInArray(type) ? ColumnKind::Memo : ColumnKind::String;
    }
}

// No field kind takes LargeInt, Float or Boolean, so a bigint or numeric column needs a cast in
// the SQL before a field can bind to it. The date-time kinds mix freely, because dateAt() and
// timeAt() pick out the part that the field's kind has.
bool accepts(FieldKind field, ColumnKind column)
{
    switch (field) {
    case FieldKind::Integer: return column == ColumnKind::SmallInt || column == ColumnKind::Integer;
    case FieldKind::String: return column == ColumnKind::String;
    case FieldKind::Blob: return column == ColumnKind::Memo || column == ColumnKind::Blob;
    case FieldKind::Date:
    case FieldKind::Time:
    case FieldKind::DateTime:
        return column == ColumnKind::Date || column == ColumnKind::Time || column == ColumnKind::DateTime;
    }
    return false;
}

// The query is handed this object's address and is called again by the destructor, so it must
// outlive the field.
TField::TField(TZQuery& query, std::string fieldName, FieldKind kind, FieldProps props)
    : m_query(query), m_fieldName(std::move(fieldName)), m_kind(kind), m_props(props)
{
    // textAt() cuts to Size and DisplayWidth() falls back on it, so a string field must not keep a
    // Size of zero or less.
    if (m_kind == FieldKind::String && m_props.Size <= 0)
        m_props.Size = 20;
    m_query.addField(this);
}

TField::~TField() { m_query.removeField(this); }

std::string TField::Name() const { return m_query.Name() + m_fieldName; }

QString TField::DisplayLabel() const
{
    return m_displayLabel.isEmpty() ? QString::fromLocal8Bit(m_fieldName.c_str()) : m_displayLabel;
}

int TField::DisplayWidth() const
{
    if (m_props.DisplayWidth > 0)
        return m_props.DisplayWidth;
    switch (m_kind) {
    case FieldKind::Integer: return 10;
    case FieldKind::String: return m_props.Size;
    case FieldKind::Date:
    case FieldKind::Time: return 10;
    case FieldKind::DateTime: return 18;
    case FieldKind::Blob: return 10;
    }
    return 10;
}

void TField::bind(const PGresult* result)
{
    // Dropping the old result first means that a throw below leaves the field unbound, not reading
    // rows of an earlier result.
    unbind();
    int column = -1;
    const int count = PQnfields(result);
    // The first match ends the loop: of two columns named id and ID, the left one is read.
    for (int i = 0; i < count && column < 0; ++i) {
        if (sameName(PQfname(result, i), m_fieldName))
            column = i;
    }
    if (column < 0)
        throw DbError(m_query.Name() + ": Field '" + m_fieldName + "' not found");
    const ColumnKind columnKind = columnKindOf(PQftype(result, column), PQfmod(result, column));
    if (!accepts(m_kind, columnKind))
        throw DbError(m_query.Name() + ": Type mismatch for field '" + m_fieldName + "', expecting: "
                      + kindName(m_kind) + " actual: " + kindName(columnKind));
    m_column = column;
    m_columnKind = columnKind;
    m_result = result;
    m_rows = PQntuples(result);
    // columnKindOf() folds char(n) and varchar(n) into String, so the type is looked at again for
    // textAt(), which trims only the former.
    m_blankPadded = PQftype(result, column) == BPCHAROID;
    m_encoding = m_query.Connection().clientEncodingId();
}

// With zero rows hasRow() is false for each index, so later reads give NULL or a default without
// touching the result.
void TField::unbind()
{
    m_column = -1;
    m_columnKind = ColumnKind::String;
    m_result = nullptr;
    m_rows = 0;
}

// The current-row readers pass this on unchecked; a RecNo outside 0 to m_rows - 1 reads as NULL.
int TField::currentRow() const { return m_query.RecNo(); }

std::string_view TField::rawAt(int row) const
{
    if (!hasRow(row))
        return {};
    // A view into the result's own memory. SQL NULL and an empty string both have length 0 here;
    // isNullAt() tells them apart.
    return {PQgetvalue(m_result, row, m_column), size_t(PQgetlength(m_result, row, m_column))};
}

bool TField::isNullAt(int row) const { return !hasRow(row) || PQgetisnull(m_result, row, m_column); }

int TField::integerAt(int row) const
{
    int v = 0;
    return columntext::toInt32(rawAt(row), v) ? v : 0;
}

std::string_view TField::textAt(int row) const
{
    std::string_view text = rawAt(row);
    if (m_kind != FieldKind::String)
        return text;
    // The server pads char(n) to its length: "ab" in a char(5) comes with three blanks behind it
    // and is read as "ab".
    if (m_blankPadded) {
        while (!text.empty() && text.back() == ' ')
            text.remove_suffix(1);
    }
    return columntext::cutToChars(text, m_props.Size, m_encoding);
}

QByteArray TField::bytesAt(int row) const
{
    if (isNullAt(row))
        return {};
    // A Blob field may sit on a text column too, so the column's kind, not the field's, decides
    // whether there is anything to decode.
    if (m_columnKind != ColumnKind::Blob) {
        std::string_view text = textAt(row);
        return QByteArray(text.data(), qsizetype(text.size()));
    }
    QByteArray bytes;
    // Only the pointer is passed, which works because libpq ends each value with a zero byte; the
    // NULL check above keeps out the null pointer of a missing row.
    if (!columntext::decodeBytea(rawAt(row).data(), bytes))
        throw DbError(m_query.Name() + ": out of memory reading field '" + m_fieldName + "'");
    return bytes;
}

// Decoded bytea exists nowhere in the result, so it is copied even here. A text cut to Size has no
// closing zero: "abcdef" at Size 3 refers to "abc" with "d" right behind it, so readers must go by
// size().
QByteArray TField::bytesRefAt(int row) const
{
    if (isNullAt(row) || m_columnKind == ColumnKind::Blob)
        return bytesAt(row);
    const std::string_view text = textAt(row);
    return QByteArray::fromRawData(text.data(), qsizetype(text.size()));
}

QDate TField::dateAt(int row) const
{
    QDate date;
    QTime time;
    columntext::toDateTime(rawAt(row), date, time);
    // A Time field gives day zero even over a timestamp column; timeAt() likewise gives midnight
    // for a Date field.
    return m_kind == FieldKind::Time || !date.isValid() ? dayZero() : date;
}

QTime TField::timeAt(int row) const
{
    QDate date;
    QTime time;
    columntext::toDateTime(rawAt(row), date, time);
    return m_kind == FieldKind::Date || !time.isValid() ? QTime(0, 0) : time;
}

// The kind is tested first, so a string field that holds the word infinity is not taken for a
// date.
bool TField::beyondCalendarAt(int row) const
{
    return (m_kind == FieldKind::Date || m_kind == FieldKind::Time || m_kind == FieldKind::DateTime)
        && !isNullAt(row) && columntext::beyondCalendar(rawAt(row));
}

bool TField::IsNull() const { return isNullAt(currentRow()); }
int TField::AsInteger() const { return integerAt(currentRow()); }
QByteArray TField::AsBytes() const { return bytesAt(currentRow()); }
QByteArray TField::AsBytesRef() const { return bytesRefAt(currentRow()); }
QDate TField::AsDate() const { return dateAt(currentRow()); }
QTime TField::AsTime() const { return timeAt(currentRow()); }
