/*
 * Shows a query's rows in a stock table and loads the current row's detail into the pane below.
 * The window owns the PGresult, while the model only points into it and maps shown rows to result
 * rows. Opening makes the first row current, which runs the detail through the selection's signal,
 * as each later move to another row does. Failures are kept as text until the caller asks for
 * them.
 */
#include "RawListWindow.h"

#include <QItemSelectionModel>
#include <stdexcept>

// The result is borrowed and must outlive its use here. The order is dropped because its numbers
// refer to the rows of the former result.
void ResultModel::setResult(const PGresult* result)
{
    beginResetModel();
    m_result = result;
    m_order.reset();
    endResetModel();
}

void ResultModel::setOrder(std::optional<std::vector<int>> order)
{
    beginResetModel();
    m_order = std::move(order);
    endResetModel();
}

int ResultModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() || !m_result ? 0 : m_order ? int(m_order->size()) : PQntuples(m_result);
}

int ResultModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() || !m_result ? 0 : PQnfields(m_result);
}

QVariant ResultModel::data(const QModelIndex& index, int role) const
{
    if (role != Qt::DisplayRole || !index.isValid())
        return {};
    const int row = resultRow(index.row());
    // A null cell shows as empty text, since libpq gives it as an empty string of length 0.
    return QString::fromUtf8(PQgetvalue(m_result, row, index.column()), PQgetlength(m_result, row, index.column()));
}

QVariant ResultModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole)
        return {};
    return orientation == Qt::Horizontal ? QVariant(QString::fromUtf8(PQfname(m_result, section))) : QVariant(section + 1);
}

RawListWindow::RawListWindow(PGconn* conn, std::string statement, std::string detail, QSize listSize, QSize paneSize)
    : list(this), pane(this), m_conn(conn), m_statement(std::move(statement)), m_detail(std::move(detail))
{
    list.setModel(&model);
    list.setGeometry(QRect(QPoint(0, 0), listSize));
    pane.setReadOnly(true);
    pane.setGeometry(QRect(QPoint(0, listSize.height()), paneSize));
    resize(std::max(listSize.width(), paneSize.width()), listSize.height() + paneSize.height());
    // Connected after setModel, which gives the view a new selection model; a connection made
    // earlier would stay with the old one.
    QObject::connect(list.selectionModel(), &QItemSelectionModel::currentRowChanged, this,
                     [this](const QModelIndex& current) { showAnswer(current.row()); });
}

pg::Result RawListWindow::open()
{
    pg::Result rows(PQexec(m_conn, m_statement.c_str()));
    // On failure the former rows stay shown, and the caller gets the failed result instead.
    if (PQresultStatus(rows.get()) != PGRES_TUPLES_OK) {
        m_error = std::string("raw libpq: ") + PQerrorMessage(m_conn);
        return rows;
    }
    // After the swap `rows` holds the former result, keeping it alive until the model has let go
    // of it. The model's reset also clears the current row, so selecting row 0 signals a change
    // even if it was current before.
    std::swap(rows, m_rows);
    model.setResult(m_rows.get());
    list.setCurrentIndex(model.index(0, 0));
    return rows;
}

void RawListWindow::showAnswer(int row)
{
    // An invalid index, as when no row is current, has row -1.
    if (row < 0)
        return;
    pg::Result ping(PQexec(m_conn, ""));
    // With the order {5, 2}, shown row 1 takes its key from result row 2. The pointer leads into
    // m_rows and is not copied.
    const char* key = PQgetvalue(m_rows.get(), model.resultRow(row), 0);
    pg::Result answer(PQexecPrepared(m_conn, m_detail.c_str(), 1, &key, nullptr, nullptr, 0));
    if (PQresultStatus(answer.get()) != PGRES_TUPLES_OK || PQntuples(answer.get()) != 1) {
        m_error = std::string("raw libpq detail: ") + PQerrorMessage(m_conn);
        return;
    }
    pane.setPlainText(QString::fromUtf8(PQgetvalue(answer.get(), 0, 0), PQgetlength(answer.get(), 0, 0)));
}

void RawListWindow::throwIfFailed() const
{
    if (!m_error.empty())
        throw std::runtime_error(m_error);
}
