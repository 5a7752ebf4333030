/*
 * Composes tab-separated lines from cells as shown, with visibleRowsText putting the titles first
 * and leaving each row to rowText.
 */
#include "rows/ListText.h"

#include "db/Fields.h"
#include "db/TZQuery.h"
#include "rows/RowView.h"

namespace {

// A tab inside a cell would shift the columns after it: it reads as a blank.
QString cell(QString text)
{
    text.replace(u'\t', u' ');
    return text;
}

} // namespace

QString rowText(const TZQuery& query, const std::vector<int>& columns, int queryRow, const DisplayFormats& formats,
                const ComputedColumns& computed)
{
    QString line;
    for (size_t i = 0; i < columns.size(); ++i) {
        // Put before every column but the first, so an empty cell keeps its place: "a", "" and "b"
        // give two tabs in a row.
        if (i > 0)
            line += u'\t';
        line += cell(columnText(query, computed, columns[i], queryRow, formats));
    }
    return line;
}

QString visibleRowsText(const TZQuery& query, const RowView& view, const std::vector<int>& columns,
                        const DisplayFormats& formats)
{
    QString text;
    for (size_t i = 0; i < columns.size(); ++i) {
        if (i > 0)
            text += u'\t';
        text += columnTitle(query, view.computedColumns(), columns[i]);
    }
    text += u'\n';
    // rowText wants the query's row number, not the shown position, hence queryRow. An empty view
    // still gives the title line.
    for (int row = 0, n = view.rowCount(); row < n; ++row) {
        text += rowText(query, columns, view.queryRow(row), formats, view.computedColumns());
        text += u'\n';
    }
    return text;
}
