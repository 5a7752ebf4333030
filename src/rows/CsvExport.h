// Writes the rows a list shows to a CSV file that spreadsheets open in columns.
#pragma once

#include <QString>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

class QIODevice;
class RowView;
struct ComputedColumn;
class TField;
class TZQuery;

struct CsvResult {
    enum Outcome { Written, Cancelled, Failed } outcome = Written;
    QString error; // when failed: what the system said
};

// Told how many rows are written so far; returning false cancels the export.
using CsvProgress = std::function<bool(int written, int total)>;

// The lines of the file for `fields` (bound to the query's rows), each with its CR LF: the
// titles, then one line per row. Where `fields` has nullptr, `computed` has the column. Text is valid UTF-8 and reads as the list shows it: bytes the
// display cannot decode are replacement characters in both.
class CsvLines {
public:
    explicit CsvLines(std::vector<const TField*> fields, std::vector<const ComputedColumn*> computed = {});
    void appendTitles(std::string& out) const;
    void appendRow(std::string& out, int row) const;

private:
    void appendValue(std::string& out, const TField& field, int row) const;
    void appendText(std::string& out, std::string_view text) const;

    std::vector<const TField*> m_fields;
    std::vector<const ComputedColumn*> m_computed;
    bool m_utf8;
};

// UTF-8 with a byte-order mark, ";" between fields, CR LF after each line; titles first.
// Integers bare, dates and times in ISO form, NULL empty; a field with ";", a quote, a
// line break or a blank at either end goes in quotes, with its quotes doubled.
// `columns` are field numbers in the order the list shows its columns.
CsvResult writeCsv(QIODevice& out, const TZQuery& query, const RowView& view, const std::vector<int>& columns,
                   const CsvProgress& progress = {});

// The same into `path`, atomically: the file appears only when all was written, and a
// failed or cancelled export leaves an earlier file as it was.
CsvResult exportCsv(const QString& path, const TZQuery& query, const RowView& view, const std::vector<int>& columns,
                    const CsvProgress& progress = {});
