/*
 * Reads a grid header into a ListLayout and puts one back. Both ways go through nameOf(), so a
 * column is found again by the name it was stored under, whatever its index is now. applyLayout()
 * leaves a closed list alone and only sets widths and order; the sort is the caller's to do, with
 * the column that sortColumnOf() finds.
 */
#include "window/ColumnLayout.h"

#include "controls/TDBGrid.h"
#include "db/Fields.h"

#include <QHeaderView>
#include <cmath>

namespace {

// A field's column by its field name; a column the program adds by its title.
QString nameOf(const TDBGrid& list, int column)
{
    const QueryTableModel& model = list.tableModel();
    const auto& fields = model.query()->Fields();
    if (column < int(fields.size()))
        return QString::fromLocal8Bit(fields[size_t(column)]->FieldName().c_str());
    return model.headerData(column, Qt::Horizontal).toString();
}

int columnNamed(const TDBGrid& list, const QString& name)
{
    // The first match wins: of two columns with the same name, the later one is not found.
    for (int column = 0, n = list.horizontalHeader()->count(); column < n; ++column) {
        if (nameOf(list, column) == name)
            return column;
    }
    return -1;
}

bool isOpen(const TDBGrid& list) { return list.tableModel().isOpen(); }

} // namespace

ListLayout layoutOf(const TDBGrid& list)
{
    ListLayout layout;
    const QHeaderView& titles = *list.horizontalHeader();
    for (int visual = 0; visual < titles.count(); ++visual) {
        // The order is stored as the titles stand from left to right, while nameOf() and
        // sectionSize() take the model's column.
        const int column = titles.logicalIndex(visual);
        const QString name = nameOf(list, column);
        layout.order << name;
        layout.widths.insert(name, titles.sectionSize(column));
    }
    if (const auto sorting = list.tableModel().rowView().sortWanted()) {
        layout.sortColumn = nameOf(list, sorting->first);
        layout.descending = sorting->second == Qt::DescendingOrder;
    }
    return layout;
}

void applyLayout(TDBGrid& list, const ListLayout& layout)
{
    if (!isOpen(list))
        return;
    QHeaderView& titles = *list.horizontalHeader();
    for (auto it = layout.widths.begin(); it != layout.widths.end(); ++it) {
        const int column = columnNamed(list, it.key());
        if (column >= 0)
            titles.resizeSection(column, it.value());
    }
    // Counts only the columns found, so a missing name leaves no gap: for the order A, B, C
    // without B, A goes to 0 and C to 1.
    int visual = 0;
    for (const QString& name : layout.order) {
        const int column = columnNamed(list, name);
        if (column >= 0)
            titles.moveSection(titles.visualIndex(column), visual++);
    }
}

int sortColumnOf(const TDBGrid& list, const ListLayout& layout)
{
    return isOpen(list) && !layout.sortColumn.isEmpty() ? columnNamed(list, layout.sortColumn) : -1;
}

void scaleWidths(TDBGrid& list, double factor)
{
    QHeaderView& titles = *list.horizontalHeader();
    // At least one pixel, since a width rounded to 0 would stay 0 at any later factor.
    for (int column = 0; column < titles.count(); ++column)
        titles.resizeSection(column, qMax(1, int(std::lround(titles.sectionSize(column) * factor))));
}
