// The rows of a query as a table model: each cell is converted when asked for, never copied.
#pragma once

#include "CellText.h"
#include "TZQuery.h"

#include <QAbstractTableModel>

class QueryTableModel : public QAbstractTableModel, private QueryListener {
    Q_OBJECT
public:
    explicit QueryTableModel(QObject* parent = nullptr);
    ~QueryTableModel() override;

    // Follows `query` (none: the closed state) from now on.
    void setQuery(TZQuery* query);
    TZQuery* query() const { return m_query; }
    bool isOpen() const { return m_query && m_query->Active(); }
    // The query's current row, or -1 when there is none.
    int currentRow() const;

    void setFormats(DisplayFormats formats);

    // While closed: one untitled column and one empty row. Open without rows: one empty row.
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

signals:
    // The query moved its current row by itself (an open, a move not made by the list).
    void queryRowMoved(int row);

private:
    void queryOpenedOrClosed(TZQuery& query) override;
    void queryRowChanged(TZQuery& query) override;
    int dataRows() const;

    TZQuery* m_query = nullptr;
    DisplayFormats m_formats = DisplayFormats::fromSystem();
};
