// What a plain Qt and libpq program shows for the same rows: a stock QTableView over a
// PGresult and a QPlainTextEdit below it, each of the size the window gives its list and pane.
// A move of its current row does what the window's does with libpq alone: the ping, the
// detail's prepared execution for the row's key, and the answer set as the pane's text.
#pragma once

#include "db/PgHandles.h"

#include <QAbstractTableModel>
#include <QPlainTextEdit>
#include <QTableView>
#include <QWidget>

#include <optional>
#include <string>
#include <vector>

// The cells of a PGresult, shown as they are, in the rows' order or in `order`.
class ResultModel : public QAbstractTableModel {
public:
    void setResult(const PGresult* result);
    // The result's rows to show, in order; none: all, in the server's order.
    void setOrder(std::optional<std::vector<int>> order);
    int resultRow(int row) const { return m_order ? (*m_order)[size_t(row)] : row; }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    const PGresult* m_result = nullptr;
    std::optional<std::vector<int>> m_order;
};

class RawListWindow : public QWidget {
public:
    // The rows come from `statement`, whose first column is the key that `detail`, prepared
    // on `conn`, takes.
    RawListWindow(PGconn* conn, std::string statement, std::string detail, QSize listSize, QSize paneSize);

    // Runs the statement and shows its rows, the first current; returns the rows shown
    // before, for the caller to free when it likes.
    pg::Result open();
    const PGresult* rows() const { return m_rows.get(); }
    // A failed statement ends the benchmark: a slot of Qt's cannot throw.
    void throwIfFailed() const;

    QTableView list;
    QPlainTextEdit pane;
    ResultModel model;

private:
    void showAnswer(int row);

    PGconn* m_conn;
    std::string m_statement;
    std::string m_detail;
    pg::Result m_rows;
    std::string m_error;
};
