// The rows of a query as a table model: each cell is converted when asked for, never copied.
// Its rows are those of its row view: all of the query's in the server's order, unless a
// filter or a sort is set.
#pragma once

#include "controls/WaitCursor.h"
#include "db/TZQuery.h"
#include "rows/CellText.h"
#include "rows/RowView.h"
#include "textview/TurnBudget.h"

#include <QAbstractTableModel>
#include <optional>

class QueryTableModel : public QAbstractTableModel, private QueryListener {
    Q_OBJECT
public:
    explicit QueryTableModel(QObject* parent = nullptr);
    ~QueryTableModel() override;

    // Follows `query` (none: the closed state) from now on.
    void setQuery(TZQuery* query);
    TZQuery* query() const { return m_query; }
    bool isOpen() const { return m_query && m_query->Active(); }
    // The model's row of the query's current row, or -1 when there is none or it is hidden.
    int currentRow() const;
    // The query's row shown in the model's `row`, or -1 for none.
    int queryRow(int row) const { return m_view.queryRow(row); }

    void setFormats(DisplayFormats formats);
    const DisplayFormats& formats() const { return m_formats; }

    // Filter and sort. The rows change as one layout change, once a filter has finished.
    const RowView& rowView() const { return m_view; }
    void setFilterFields(FilterFields fields);
    // Filters and sorts in steps from the event loop, with the busy cursor while a sort runs;
    // rowsArranged() tells when the rows changed. A new filter or sort, or a reload, ends the
    // one under way.
    void startFilter(const FilterCriteria& criteria);
    // The rows' status groups changed; a filter started next counts them anew, in steps.
    void groupsChanged();
    // The same, the groups told by `groupOf` from now on.
    void setGroupOf(std::function<StatusGroup(int row)> groupOf);
    void sortBy(int column, Qt::SortOrder order);
    void clearSort();
    // How long a turn of the event loop may go on filtering, sorting or marking.
    void setTurnBudget(TurnBudget budget) { m_turn = std::move(budget); }
    // Whether a filter or a sort is under way, or the rows under "Bejelentetlen" are being marked.
    bool arranging() const
    {
        return m_view.sortPending() || m_view.filterPending() || m_view.countingPending() || m_view.markingPending();
    }
    // Columns after the query's fields, worked out per row.
    void setComputedColumns(ComputedColumns columns);
    // Their texts changed: they are shown, and sorted by, anew.
    void computedColumnsChanged();

    // While closed: one untitled column and one empty row. Open without rows: one empty row.
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

signals:
    // The query moved its current row by itself (an open, a move not made by the list).
    void queryRowMoved(int row);
    // A filter or a sort changed the rows shown.
    void rowsArranged();
    // The counts changed without the rows: they are made, or the marking of "Bejelentetlen" is done.
    void countsChanged();

private:
    void queryOpenedOrClosed(TZQuery& query) override;
    void queryRowChanged(TZQuery& query) override;
    int dataRows() const;
    void queueSteps();
    void arrangeSteps();
    // Runs `change` as one layout change, keeping the current index on its query row.
    template <class Change>
    void arrange(Change&& change);

    TZQuery* m_query = nullptr;
    DisplayFormats m_formats = DisplayFormats::fromSystem();
    RowView m_view;
    mutable int m_currentRow = -2; // the model's row of the query's current row; -2: not known yet
    bool m_stepsQueued = false;
    TurnBudget m_turn;
    WaitCursor m_cursor;
    std::optional<BusyCursor::Shown> m_busy; // while a sort runs
};
