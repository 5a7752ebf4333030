// Writes the rows a list shows to a CSV file that spreadsheets open in columns.
#pragma once

#include <QString>
#include <functional>
#include <vector>

class QIODevice;
class RowView;
class TZQuery;

struct CsvResult {
    enum Outcome { Written, Cancelled, Failed } outcome = Written;
    QString error; // when failed: what the system said
};

// Told how many rows are written so far; returning false cancels the export.
using CsvProgress = std::function<bool(int written, int total)>;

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
