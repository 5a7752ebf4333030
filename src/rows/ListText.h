// What a list puts on the clipboard: cells as it shows them, separated by tabs.
#pragma once

#include "rows/CellText.h"
#include "rows/RowView.h"

#include <QString>
#include <vector>

class RowView;
class TZQuery;

// `columns` are column numbers in the order the list shows them: fields, then `computed` ones.
QString rowText(const TZQuery& query, const std::vector<int>& columns, int queryRow, const DisplayFormats& formats,
                const ComputedColumns& computed = {});
// A line of the column titles, then every row the view shows, each on its own line.
QString visibleRowsText(const TZQuery& query, const RowView& view, const std::vector<int>& columns,
                        const DisplayFormats& formats);
