// Writes the rows a list shows to a CSV file that spreadsheets open in columns.
#pragma once

#include "rows/ExportCells.h"

#include <QString>
#include <string>
#include <vector>

class QIODevice;

// The lines of the file for `fields` (bound to the query's rows), each with its CR LF: the
// titles, then one line per row. Where `fields` has nullptr, `computed` has the column. Text is valid UTF-8 and reads as the list shows it: bytes the
// display cannot decode are replacement characters in both.
class CsvLines {
public:
    explicit CsvLines(std::vector<const TField*> fields, std::vector<const ComputedColumn*> computed = {});
    explicit CsvLines(ExportCells cells) : m_cells(std::move(cells)) {}
    void appendTitles(std::string& out) const;
    void appendRow(std::string& out, int row) const;

private:
    ExportCells m_cells;
};

// UTF-8 with a byte-order mark, ";" between fields, CR LF after each line; titles first.
// Integers bare, dates and times in ISO form, NULL empty; a field with ";", a quote, a
// line break or a blank at either end goes in quotes, with its quotes doubled.
// `columns` are field numbers in the order the list shows its columns.
ExportResult writeCsv(QIODevice& out, const TZQuery& query, const RowView& view, const std::vector<int>& columns,
                      const ExportProgress& progress = {});

// The same into `path`, atomically: the file appears only when all was written, and a
// failed or cancelled export leaves an earlier file as it was.
ExportResult exportCsv(const QString& path, const TZQuery& query, const RowView& view, const std::vector<int>& columns,
                       const ExportProgress& progress = {});
