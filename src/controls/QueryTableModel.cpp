#include "QueryTableModel.h"

#include "Fields.h"

QueryTableModel::QueryTableModel(QObject* parent) : QAbstractTableModel(parent) {}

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
    endResetModel();
}

int QueryTableModel::currentRow() const
{
    return isOpen() ? m_query->RecNo() : -1;
}

void QueryTableModel::setFormats(DisplayFormats formats)
{
    m_formats = std::move(formats);
    if (isOpen() && dataRows() > 0)
        emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1), {Qt::DisplayRole});
}

int QueryTableModel::dataRows() const
{
    return isOpen() ? m_query->RecordCount() : 0;
}

int QueryTableModel::rowCount(const QModelIndex& parent) const
{
    if (parent.isValid())
        return 0;
    return qMax(1, dataRows());
}

int QueryTableModel::columnCount(const QModelIndex& parent) const
{
    if (parent.isValid())
        return 0;
    return isOpen() && !m_query->Fields().empty() ? int(m_query->Fields().size()) : 1;
}

QVariant QueryTableModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || !isOpen() || index.column() >= int(m_query->Fields().size()))
        return {};
    const TField& field = *m_query->Fields()[size_t(index.column())];
    switch (role) {
    case Qt::DisplayRole:
        if (index.row() >= dataRows())
            return {};
        try {
            return cellText(field, index.row(), m_formats);
        } catch (const std::exception& e) {
            // Painting must go on; the cell tells what went wrong.
            return QString::fromLocal8Bit(e.what());
        }
    case Qt::TextAlignmentRole:
        return QVariant::fromValue(Qt::AlignVCenter
                                   | (field.kind() == FieldKind::Integer ? Qt::AlignRight : Qt::AlignLeft));
    default:
        return {};
    }
}

QVariant QueryTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || !isOpen() || section >= int(m_query->Fields().size()))
        return {};
    if (role == Qt::DisplayRole)
        return QString::fromLocal8Bit(m_query->Fields()[size_t(section)]->FieldName().c_str());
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
    endResetModel();
}

void QueryTableModel::queryRowChanged(TZQuery&)
{
    emit queryRowMoved(currentRow());
}
