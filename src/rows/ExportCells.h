// What every export of a list writes: the columns in the list's order with their titles, the
// rows the list shows in its order, and each cell typed as its field is, read as the list reads it.
#pragma once

#include <QByteArray>
#include <QString>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

class RowView;
struct ComputedColumn;
class TField;
class TZQuery;

struct ExportResult {
    enum Outcome { Written, Cancelled, Failed } outcome = Written;
    QString error; // when failed: what the system said
};

// Told how many rows are written so far; returning false cancels the export.
using ExportProgress = std::function<bool(int written, int total)>;

struct ExportCell {
    enum class Kind { Null, Integer, Text, Date, Time, DateTime };
    Kind kind = Kind::Null;
    // Integer: its digits; Text: valid UTF-8; Date, Time, DateTime: ISO form ("2024-03-05",
    // "14:07:09", "2024-03-05 14:07:09"). A value beyond the calendar (infinity, a year above
    // 9999) is Text, as the list shows it.
    std::string_view text;
    int integer = 0;
};

class ExportCells {
public:
    // Where `fields` has nullptr, `computed` has the column.
    explicit ExportCells(std::vector<const TField*> fields, std::vector<const ComputedColumn*> computed = {});
    // `columns` are field numbers in the order the list shows its columns, computed ones after the fields.
    ExportCells(const TZQuery& query, const RowView& view, const std::vector<int>& columns);

    size_t columnCount() const { return m_fields.size(); }
    QString title(size_t column) const;
    // The cell of `column` in the query's row `row`; its text is valid until the next call.
    ExportCell cell(size_t column, int row) const;

private:
    std::string_view utf8(std::string_view text) const;
    std::string_view words(const QString& words) const;

    std::vector<const TField*> m_fields;
    std::vector<const ComputedColumn*> m_computed;
    bool m_utf8;
    mutable std::string m_scratch;
    mutable QByteArray m_bytes;
};

// Each row `view` shows, in its order, as a query row to `write`, which returns false when
// the file fails; `progress` hears every few thousand rows and may cancel.
ExportResult::Outcome forEachShownRow(const RowView& view, const ExportProgress& progress,
                                      const std::function<bool(int queryRow)>& write);
