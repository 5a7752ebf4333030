// The rows a list shows, in the order it shows them: row numbers into the query's own
// rows, filtered and sorted without copying a cell.
#pragma once

#include "rows/RowFilter.h"

#include <Qt>
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class TField;
class TZQuery;

// A column a list shows after its query's fields, worked out per row of the query.
struct ComputedColumn {
    QString title;
    std::function<QString(int queryRow)> text;
};
using ComputedColumns = std::vector<ComputedColumn>;

// The title and a row's text of column `column` of a list: a field of `query`, or a computed
// column after them.
QString columnTitle(const TZQuery& query, const ComputedColumns& computed, int column);
QString columnText(const TZQuery& query, const ComputedColumns& computed, int column, int queryRow,
                   const DisplayFormats& formats);

class RowView {
public:
    RowView();
    ~RowView();

    // The query whose rows are shown (none: no rows) and the fields the filter reads.
    void setQuery(const TZQuery* query, FilterFields fields = {});
    const FilterFields& filterFields() const { return m_fields; }
    // Columns after the fields. Their rows keep their order until resort().
    void setComputedColumns(ComputedColumns columns);
    // Sorts again, as the texts of a computed column may have changed; a sort by a column
    // that is gone ends.
    void resort();
    const ComputedColumns& computedColumns() const { return m_computed; }
    QString columnTitle(int column) const { return m_query ? ::columnTitle(*m_query, m_computed, column) : QString(); }
    QString columnText(int column, int queryRow, const DisplayFormats& formats) const
    {
        return m_query ? ::columnText(*m_query, m_computed, column, queryRow, formats) : QString();
    }
    void setFormats(const DisplayFormats& formats) { m_formats = formats; }

    // The query's rows changed (an open or a close): the sort and the filter are applied
    // again to the new rows at once.
    void reload();

    int rowCount() const;
    int totalRows() const;
    // The query's row shown at `viewRow`.
    int queryRow(int viewRow) const;
    // Where the query's row is shown, or -1 when the filter hides it.
    int viewRow(int queryRow) const;

    // Sorting. An unsorted view shows the server's order.
    void sortBy(int fieldIndex, Qt::SortOrder order);
    void clearSort();
    std::optional<std::pair<int, Qt::SortOrder>> sorting() const { return m_sort; }
    // Sorting in steps, as filtering: the rows keep their order until finishSort(). A new
    // sort, a cleared one or a reload ends a run that has not finished.
    void startSort(int fieldIndex, Qt::SortOrder order);
    bool sortStep(int rows);
    void finishSort();
    bool sortPending() const { return m_sortRun != nullptr; }
    // The sort under way, else the one shown: what the user asked for last.
    std::optional<std::pair<int, Qt::SortOrder>> sortWanted() const;

    // Filtering runs in steps, so that a million rows never hold the window: start it,
    // call filterStep until it returns true, then finishFilter, which changes the shown
    // rows. A new start replaces a run that has not finished.
    void startFilter(const FilterCriteria& criteria);
    bool filterStep(int rows);
    void finishFilter();
    bool filterPending() const { return m_run != nullptr; }
    bool isFiltered() const { return m_filtered; }
    // Runs the whole filter at once.
    void applyFilter(const FilterCriteria& criteria);
    const FilterCriteria& criteria() const { return m_criteria; }
    // Per status button: the rows that pass the text and the dates.
    const StatusCounts& counts() const { return m_counts; }
    // Of the rows shown, those found only in their text beyond the cells (FilterFields::inside).
    int insideOnly() const { return m_insideOnly; }
    // The rows' status groups changed (FilterFields::groupOf answers anew): the counts
    // without a filter, and the rows under "Bejelentetlen", are made again.
    void groupsChanged();
    // The same, with the groups now told by `groupOf`; the rows keep their order.
    void setGroupOf(std::function<StatusGroup(int row)> groupOf);

    // The counts without a filter, once the groups changed: startFilter() with no criteria
    // starts them and shows each status count as -1 until countStep() has made them whole,
    // after the marking; applyFilter() makes them at once.
    bool countingPending() const { return m_countRun != nullptr; }
    bool countStep(int rows);

    // The rows under "Bejelentetlen" (FilterFields::unreported) are marked in steps after each
    // load and change of groups. A pass started with startFilter() does those steps first, so
    // that its rows and counts are whole; applyFilter() waits for them only for that button,
    // its count showing -1 meanwhile.
    bool markingPending() const { return bool(m_fields.unreported) && !m_markingDone; }
    // True once the marking is done; then the counts are whole, or a pass that makes them so
    // is started.
    bool markingStep(int rows);

private:
    struct Run;
    struct SortRun;
    struct CountRun;
    // A sorter of the rows by the sort asked for; none for the server's order.
    std::unique_ptr<SortRun> sorterFor(std::optional<std::pair<int, Qt::SortOrder>> sort) const;
    // The sort of a run under way, which a reload starts again.
    std::optional<std::pair<int, Qt::SortOrder>> sortAsked() const;
    void buildOrder();
    // A new order shows the same rows with the same counts: only their places change.
    void reorder();
    // Shows the rows that the filter keeps in the order now set.
    void showInOrder();
    // Under the "Bejelentetlen" button, once the marking is done.
    bool isUnreported(int row) const { return m_markingDone && m_marking && m_marking->marked(row); }
    int countUnreported() const;
    void dropMarking()
    {
        m_marking.reset();
        m_markingDone = false;
    }
    void mapShownRows();

    const TZQuery* m_query = nullptr;
    FilterFields m_fields;
    ComputedColumns m_computed;
    DisplayFormats m_formats = DisplayFormats::fromSystem();
    TextFold m_fold;
    std::optional<std::pair<int, Qt::SortOrder>> m_sort;
    FilterCriteria m_criteria;
    StatusCounts m_counts;
    // The counts without a filter, made once per reload.
    std::optional<StatusCounts> m_allCounts;
    int m_insideOnly = 0;
    // FilterFields::unreported's marking, made once per reload and change of groups.
    std::shared_ptr<RowMarking> m_marking;
    bool m_markingDone = false;
    // The two index arrays: the sorted order of all rows (empty: the server's), and the
    // rows that pass the filter in that order (unused while nothing is filtered).
    std::vector<int> m_order;
    std::vector<int> m_visible;
    // Where each of the query's rows is shown, -1 when hidden (empty: in its own place), so
    // that a move finds its row at once.
    std::vector<int> m_shownAt;
    bool m_filtered = false;
    std::unique_ptr<Run> m_run;
    std::unique_ptr<SortRun> m_sortRun;
    std::unique_ptr<CountRun> m_countRun;
};
