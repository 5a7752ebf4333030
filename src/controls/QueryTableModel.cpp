#include "controls/QueryTableModel.h"

#include "db/Fields.h"

#include <QTimer>

namespace {

// Rows filtered or sorted per step, between two turns of the event loop.
const int stepRows = 2000;

} // namespace

QueryTableModel::QueryTableModel(QObject* parent) : QAbstractTableModel(parent)
{
    m_view.setFormats(m_formats);
}

QueryTableModel::~QueryTableModel()
{
    if (m_query)
        m_query->removeListener(this);
}

void QueryTableModel::setQuery(TZQuery* query)
{
    beginResetModel();
    if (m_query)
        m_query->removeListener(this);
    m_query = query;
    if (m_query)
        m_query->addListener(this);
    m_view.setQuery(m_query, m_view.filterFields());
    m_currentRow = -2;
    endResetModel();
}

int QueryTableModel::currentRow() const
{
    if (!isOpen())
        return -1;
    // Painting asks for every row in sight: the row is looked up once per move.
    if (m_currentRow == -2)
        m_currentRow = m_view.viewRow(m_query->RecNo());
    return m_currentRow;
}

void QueryTableModel::setFilterFields(FilterFields fields)
{
    arrange([&] { m_view.setQuery(m_query, fields); });
    if (arranging())
        queueSteps();
}

void QueryTableModel::groupsChanged()
{
    m_view.groupsChanged();
    if (arranging())
        queueSteps();
}

void QueryTableModel::setGroupOf(std::function<StatusGroup(int row)> groupOf)
{
    m_view.setGroupOf(std::move(groupOf));
    if (arranging())
        queueSteps();
}

void QueryTableModel::startFilter(const FilterCriteria& criteria)
{
    // No criteria: all rows at once; their counts, when the groups changed, as far as this
    // turn allows, then in steps.
    const auto showAll = [&] {
        m_view.startFilter(criteria);
        m_turn.stepsDone([this] { return m_view.countStep(stepRows); });
    };
    if (criteria.isEmpty() && !m_view.isFiltered() && !m_view.filterPending()) {
        showAll(); // the same rows: only the counts change
        emit countsChanged();
    } else if (criteria.isEmpty()) {
        arrange(showAll);
    } else {
        m_view.startFilter(criteria);
    }
    if (arranging())
        queueSteps();
}

void QueryTableModel::sortBy(int column, Qt::SortOrder order)
{
    m_view.startSort(column, order);
    if (!m_busy)
        m_busy.emplace(&m_cursor);
    queueSteps();
}

void QueryTableModel::clearSort()
{
    arrange([&] { m_view.clearSort(); });
    m_busy.reset();
}

void QueryTableModel::queueSteps()
{
    if (!m_stepsQueued) {
        m_stepsQueued = true;
        QTimer::singleShot(0, this, [this] { arrangeSteps(); });
    }
}

void QueryTableModel::arrangeSteps()
{
    m_stepsQueued = false;
    // The list's rows change only when a whole pass is done, in a turn of its own: showing a
    // million rows in their new places takes a turn's time by itself. A sort goes first: a
    // filter under way would start again in the new order.
    if (m_view.sortPending()) {
        if (m_view.sortStep(0)) {
            arrange([this] { m_view.finishSort(); });
            m_busy.reset();
        } else {
            m_turn.stepsDone([this] { return m_view.sortStep(stepRows); });
        }
    } else if (m_view.filterPending()) {
        if (m_view.filterStep(0))
            arrange([this] { m_view.finishFilter(); });
        else
            m_turn.stepsDone([this] { return m_view.filterStep(stepRows); });
    } else if (m_view.countingPending()) {
        if (m_turn.stepsDone([this] { return m_view.countStep(stepRows); }))
            emit countsChanged();
    } else if (m_view.markingPending()) {
        // With no pass under way to wait for it: its end brings the counts, or a pass to make them.
        if (m_turn.stepsDone([this] { return m_view.markingStep(stepRows); }) && !m_view.filterPending())
            emit countsChanged();
    }
    if (arranging())
        queueSteps();
}

void QueryTableModel::setComputedColumns(ComputedColumns columns)
{
    const int first = isOpen() ? int(m_query->Fields().size()) : 0;
    if (const int before = int(m_view.computedColumns().size()); isOpen() && before > 0) {
        beginRemoveColumns({}, first, first + before - 1);
        m_view.setComputedColumns({});
        endRemoveColumns();
    }
    if (isOpen() && !columns.empty()) {
        beginInsertColumns({}, first, first + int(columns.size()) - 1);
        m_view.setComputedColumns(std::move(columns));
        endInsertColumns();
    } else {
        m_view.setComputedColumns(std::move(columns));
    }
    computedColumnsChanged();
}

void QueryTableModel::computedColumnsChanged()
{
    if (!isOpen())
        return;
    const int first = int(m_query->Fields().size());
    if (const auto sort = m_view.sortWanted(); sort && sort->first >= first)
        arrange([this] { m_view.resort(); });
    if (!m_view.computedColumns().empty() && dataRows() > 0)
        emit dataChanged(index(0, first), index(rowCount() - 1, columnCount() - 1), {Qt::DisplayRole});
}

template <class Change>
void QueryTableModel::arrange(Change&& change)
{
    emit layoutAboutToBeChanged();
    const QModelIndexList before = persistentIndexList();
    std::vector<int> queryRows;
    for (const QModelIndex& index : before)
        queryRows.push_back(m_view.queryRow(index.row()));
    change();
    m_currentRow = -2;
    QModelIndexList after;
    for (size_t i = 0; i < queryRows.size(); ++i) {
        const int row = m_view.viewRow(queryRows[i]);
        after.push_back(row < 0 ? QModelIndex() : index(row, before[int(i)].column()));
    }
    changePersistentIndexList(before, after);
    emit layoutChanged();
    emit rowsArranged();
}

void QueryTableModel::setFormats(DisplayFormats formats)
{
    m_formats = std::move(formats);
    m_view.setFormats(m_formats);
    if (isOpen() && dataRows() > 0)
        emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1), {Qt::DisplayRole});
}

int QueryTableModel::dataRows() const
{
    return isOpen() ? m_view.rowCount() : 0;
}

int QueryTableModel::rowCount(const QModelIndex& parent) const
{
    if (parent.isValid())
        return 0;
    // A filter that keeps no row leaves the list empty.
    if (isOpen() && m_view.isFiltered())
        return dataRows();
    return qMax(1, dataRows());
}

int QueryTableModel::columnCount(const QModelIndex& parent) const
{
    if (parent.isValid())
        return 0;
    return isOpen() && !m_query->Fields().empty() ? int(m_query->Fields().size() + m_view.computedColumns().size()) : 1;
}

QVariant QueryTableModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || !isOpen() || index.column() >= columnCount())
        return {};
    const bool computed = index.column() >= int(m_query->Fields().size());
    switch (role) {
    case Qt::DisplayRole:
        if (index.row() >= dataRows())
            return {};
        try {
            return m_view.columnText(index.column(), m_view.queryRow(index.row()), m_formats);
        } catch (const std::exception& e) {
            // Painting must go on; the cell tells what went wrong.
            return QString::fromLocal8Bit(e.what());
        }
    case Qt::TextAlignmentRole:
        return QVariant::fromValue(Qt::AlignVCenter
                                   | (!computed && m_query->Fields()[size_t(index.column())]->kind() == FieldKind::Integer
                                          ? Qt::AlignRight
                                          : Qt::AlignLeft));
    default:
        return {};
    }
}

QVariant QueryTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || !isOpen() || section >= columnCount())
        return {};
    if (role == Qt::DisplayRole)
        return m_view.columnTitle(section);
    if (role == Qt::TextAlignmentRole)
        return QVariant::fromValue(Qt::AlignLeft | Qt::AlignVCenter);
    return {};
}

Qt::ItemFlags QueryTableModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
}

void QueryTableModel::queryOpenedOrClosed(TZQuery&)
{
    beginResetModel();
    m_view.reload(); // a sort under way starts again on the new rows
    m_currentRow = -2;
    endResetModel();
    if (arranging())
        queueSteps();
    if (!m_view.sortPending())
        m_busy.reset();
}

void QueryTableModel::queryRowChanged(TZQuery&)
{
    m_currentRow = -2;
    emit queryRowMoved(currentRow());
}
