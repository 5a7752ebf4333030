// Writes the rows a list shows to an .xlsx workbook whose cells keep their types.
#pragma once

#include "rows/ExportCells.h"

#include <QString>
#include <vector>

// The rows a sheet holds, the title row among them.
constexpr int xlsxSheetRows = 1048576;

struct XlsxOptions {
    QString sheetName;            // empty: the library's own
    int sheetRows = xlsxSheetRows; // a list with more rows than this less the title is refused
    int constantMemoryFrom = 20000; // rows from which each row goes to disk as it is written
};

// One sheet: the titles in bold in a frozen first row, then one row per row the list shows.
// Text stays text (leading zeros, "=…" and "+…" are not read as numbers or formulas), cut
// to the 32,767 characters a cell holds; integers are numbers; dates and times are numbers
// formatted as such; NULL is an empty cell; a value beyond the calendar is text as the list
// shows it. Columns are as wide as their longest value, within limits. Written atomically:
// a failed or cancelled export leaves an earlier file as it was.
ExportResult exportXlsx(const QString& path, const TZQuery& query, const RowView& view, const std::vector<int>& columns,
                        const ExportProgress& progress = {}, const XlsxOptions& options = {});

// Whether a list of `rows` rows fits a sheet of `sheetRows` rows under its title.
inline bool fitsSheet(int rows, int sheetRows = xlsxSheetRows) { return rows < sheetRows; }
