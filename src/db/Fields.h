// Declared result fields of a query and how a column's text becomes their values.
#pragma once

#include <libpq-fe.h>

#include <QByteArray>
#include <QDate>
#include <QString>
#include <QTime>
#include <string>
#include <string_view>

class TZQuery;

enum class FieldKind { Integer, String, Date, Time, DateTime, Blob };

// What a result column is, judged by its server type.
enum class ColumnKind { SmallInt, Integer, LargeInt, Float, Boolean, String, Memo, Blob, Date, Time, DateTime };

// Field, column and parameter names compare regardless of case.
bool sameName(std::string_view a, std::string_view b);

const char* kindName(FieldKind kind);
const char* kindName(ColumnKind kind);
ColumnKind columnKindOf(Oid type, int typmod);
bool accepts(FieldKind field, ColumnKind column);

struct FieldProps {
    int Size = 0;         // characters, string fields only; 0 gives the default 20
    int DisplayWidth = 0; // 0: not declared, the kind's default applies
    bool Required = false;
    bool ReadOnly = false;
};

class TField {
public:
    TField(TZQuery& query, std::string fieldName, FieldKind kind, FieldProps props);
    virtual ~TField();
    TField(const TField&) = delete;
    TField& operator=(const TField&) = delete;

    // The component name: the query's name followed by the column's name.
    std::string Name() const;
    const std::string& FieldName() const { return m_fieldName; }
    FieldKind kind() const { return m_kind; }
    int Size() const { return m_props.Size; }
    int DisplayWidth() const; // the declared one, else the default of the kind
    bool Required() const { return m_props.Required; }
    bool ReadOnly() const { return m_props.ReadOnly; }

    // The column's title in lists, copies and exports: the field name unless one is set.
    QString DisplayLabel() const;
    void setDisplayLabel(const QString& label) { m_displayLabel = label; }
    // The words shown for a string field's stored values; none: the values as stored.
    using ValueWords = QString (*)(QStringView stored);
    ValueWords valueWords() const { return m_valueWords; }
    void setValueWords(ValueWords words) { m_valueWords = words; }

    // Values in the current row of the query.
    bool IsNull() const;
    int AsInteger() const; // 0 for NULL
    QByteArray AsBytes() const;
    // As AsBytes, but a text value is not copied: it refers to the query's rows and is valid
    // only until the query closes.
    QByteArray AsBytesRef() const;
    QDate AsDate() const;
    QTime AsTime() const;

    // Values in any row of the open query; nothing is copied until asked for.
    bool isNullAt(int row) const;
    int integerAt(int row) const;
    std::string_view textAt(int row) const; // string fields: cut to Size, valid while open
    QByteArray bytesAt(int row) const;      // text of any kind; bytea decoded
    QByteArray bytesRefAt(int row) const;   // the same, text not copied: valid while open
    QDate dateAt(int row) const;            // day zero when there is none
    QTime timeAt(int row) const;            // midnight when there is none
    // A date or time value that names no day the readers can hold (infinity, a year above
    // 9999): it reads as day zero, so lists show the server's text (textAt) instead.
    bool beyondCalendarAt(int row) const;

    // Finds this field's column in a fresh result, raises when absent or of another kind, and
    // reads that result until unbind(), which the query calls before it frees it.
    void bind(const PGresult* result);
    void unbind();

private:
    // The bound result's row count is kept here: values are read by the million.
    bool hasRow(int row) const { return unsigned(row) < unsigned(m_rows); }
    std::string_view rawAt(int row) const;
    int currentRow() const;

    TZQuery& m_query;
    std::string m_fieldName;
    FieldKind m_kind;
    FieldProps m_props;
    QString m_displayLabel;
    ValueWords m_valueWords = nullptr;
    int m_column = -1;
    ColumnKind m_columnKind = ColumnKind::String;
    const PGresult* m_result = nullptr;
    int m_rows = 0; // 0 while unbound
    bool m_blankPadded = false;
    int m_encoding = 0;
};

class TIntegerField : public TField {
public:
    TIntegerField(TZQuery& q, std::string name, FieldProps p = {}) : TField(q, std::move(name), FieldKind::Integer, p) {}
};
class TStringField : public TField {
public:
    TStringField(TZQuery& q, std::string name, FieldProps p = {}) : TField(q, std::move(name), FieldKind::String, p) {}
};
class TDateField : public TField {
public:
    TDateField(TZQuery& q, std::string name, FieldProps p = {}) : TField(q, std::move(name), FieldKind::Date, p) {}
};
class TTimeField : public TField {
public:
    TTimeField(TZQuery& q, std::string name, FieldProps p = {}) : TField(q, std::move(name), FieldKind::Time, p) {}
};
class TDateTimeField : public TField {
public:
    TDateTimeField(TZQuery& q, std::string name, FieldProps p = {}) : TField(q, std::move(name), FieldKind::DateTime, p) {}
};
class TBlobField : public TField {
public:
    TBlobField(TZQuery& q, std::string name, FieldProps p = {}) : TField(q, std::move(name), FieldKind::Blob, p) {}
};
