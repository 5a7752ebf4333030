// A read-only list of a query's rows; moving its current row moves the query's.
#pragma once

#include "controls/QueryTableModel.h"
#include "controls/TDataSource.h"

#include <QTableView>

#include <functional>
#include <vector>

class ErrorBoxes;
class QPainter;

class TDBGrid : public QTableView, private DataLink {
    Q_OBJECT
public:
    // Errors of a move made in the list are shown in `boxes`.
    TDBGrid(QWidget* parent, ErrorBoxes& boxes);
    ~TDBGrid() override;

    using QTableView::edit; // the public slot stays public beside the override below
    void setDataSource(TDataSource* source);
    QueryTableModel& tableModel() { return m_model; }
    const QueryTableModel& tableModel() const { return m_model; }

    // Moves the current row by `distance` rows, within the rows there are.
    void moveCurrentRow(int distance);

    // Draws a mark of its own into the indicator cell `rect` of the query's `row` (the list
    // may show it elsewhere when filtered or sorted); called for the rows in view only,
    // before the current-row mark. An empty one draws nothing.
    using RowMarks = std::function<void(QPainter& painter, const QRect& rect, int row)>;
    void setRowMarks(RowMarks marks);

    // Field numbers of the shown columns, in the order the user sees them.
    std::vector<int> visualColumns() const;

protected:
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;
    void wheelEvent(QWheelEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool event(QEvent* event) override;
    bool edit(const QModelIndex& index, EditTrigger trigger, QEvent* event) override;
    void keyboardSearch(const QString& search) override;
    void setSelection(const QRect& rect, QItemSelectionModel::SelectionFlags command) override;

private:
    class IndicatorHeader;

    void dataSourceDestroyed() override;
    void layOutColumns();
    // The one place where the list's current cell, its highlight and the current-row mark are
    // set to the query's current row.
    void showQueryRow(int row);
    void followArrangedRows();
    void scrollBarAction(int action);
    int visibleRows() const;

    ErrorBoxes& m_boxes;
    QueryTableModel m_model;
    IndicatorHeader* m_indicator;
    TDataSource* m_source = nullptr;
    bool m_syncing = false; // the view follows the query: no move goes back to it
    int m_wheelRest = 0;
};
