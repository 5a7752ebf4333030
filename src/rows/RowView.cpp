#include "rows/RowView.h"

#include "db/Fields.h"
#include "db/TZQuery.h"
#include "rows/RowOrder.h"

#include <algorithm>
#include <numeric>

// A filter pass under way: where it reads its rows from and what it found so far.
struct RowView::Run {
    Run(const RowView& view, const FilterCriteria& criteria)
        : criteria(criteria), filter(*view.m_query, view.m_fields, criteria, view.m_formats, view.m_fold)
    {
    }
    FilterCriteria criteria;
    RowFilter filter;
    bool narrowing = false;  // reads `source` instead of all rows in the view's order
    std::vector<int> source;
    size_t next = 0;
    std::vector<int> found;
    StatusCounts counts;
};

QString columnTitle(const TZQuery& query, const ComputedColumns& computed, int column)
{
    const auto& fields = query.Fields();
    if (column < 0)
        return {};
    if (size_t(column) < fields.size())
        return fields[size_t(column)]->DisplayLabel();
    const size_t extra = size_t(column) - fields.size();
    return extra < computed.size() ? computed[extra].title : QString();
}

QString columnText(const TZQuery& query, const ComputedColumns& computed, int column, int queryRow,
                   const DisplayFormats& formats)
{
    const auto& fields = query.Fields();
    if (column < 0)
        return {};
    if (size_t(column) < fields.size())
        return cellText(*fields[size_t(column)], queryRow, formats);
    const size_t extra = size_t(column) - fields.size();
    return extra < computed.size() ? computed[extra].text(queryRow) : QString();
}

RowView::RowView() = default;
RowView::~RowView() = default;

void RowView::setQuery(const TZQuery* query, FilterFields fields)
{
    m_query = query;
    m_fields = fields;
    reload();
}

void RowView::setComputedColumns(ComputedColumns columns)
{
    m_computed = std::move(columns);
}

void RowView::resort()
{
    if (m_sort && m_query && m_sort->first >= int(m_query->Fields().size() + m_computed.size()))
        m_sort.reset();
    buildOrder();
    applyFilter(m_criteria);
}


void RowView::reload()
{
    const FilterCriteria criteria = m_run ? m_run->criteria : m_criteria;
    m_run.reset();
    m_filtered = false; // the rows it kept are gone
    buildOrder();
    applyFilter(criteria);
}

void RowView::buildOrder()
{
    m_order.clear();
    m_order.shrink_to_fit();
    if (!m_sort || !m_query || !m_query->Active())
        return;
    const auto& fields = m_query->Fields();
    const int column = m_sort->first;
    if (column < 0 || column >= int(fields.size() + m_computed.size()))
        return;
    m_order.resize(size_t(m_query->RecordCount()));
    std::iota(m_order.begin(), m_order.end(), 0);
    if (column < int(fields.size()))
        sortRows(m_order, *fields[size_t(column)], m_sort->second);
    else
        sortRowsByText(m_order, m_computed[size_t(column) - fields.size()].text, m_sort->second);
}

int RowView::totalRows() const { return m_query && m_query->Active() ? m_query->RecordCount() : 0; }

int RowView::rowCount() const { return m_filtered ? int(m_visible.size()) : totalRows(); }

int RowView::queryRow(int viewRow) const
{
    if (viewRow < 0 || viewRow >= rowCount())
        return -1;
    if (m_filtered)
        return m_visible[size_t(viewRow)];
    return m_order.empty() ? viewRow : m_order[size_t(viewRow)];
}

int RowView::viewRow(int queryRow) const
{
    if (queryRow < 0 || queryRow >= totalRows())
        return -1;
    return m_shownAt.empty() ? queryRow : m_shownAt[size_t(queryRow)];
}

void RowView::mapShownRows()
{
    m_shownAt.clear();
    m_shownAt.shrink_to_fit();
    const std::vector<int>* rows = m_filtered ? &m_visible : m_order.empty() ? nullptr : &m_order;
    if (!rows)
        return;
    m_shownAt.assign(size_t(totalRows()), -1);
    for (size_t i = 0; i < rows->size(); ++i)
        m_shownAt[size_t((*rows)[i])] = int(i);
}

void RowView::sortBy(int fieldIndex, Qt::SortOrder order)
{
    m_sort = std::make_pair(fieldIndex, order);
    reorder();
}

void RowView::clearSort()
{
    m_sort.reset();
    reorder();
}

void RowView::reorder()
{
    buildOrder();
    if (m_run) { // its rows come in the old order
        applyFilter(m_criteria);
        return;
    }
    if (m_filtered) {
        std::vector<int> shown;
        shown.reserve(m_visible.size());
        for (int i = 0, n = totalRows(); i < n; ++i) {
            const int row = m_order.empty() ? i : m_order[size_t(i)];
            if (m_shownAt[size_t(row)] >= 0)
                shown.push_back(row);
        }
        m_visible = std::move(shown);
    }
    mapShownRows();
}

void RowView::startFilter(const FilterCriteria& criteria)
{
    if (!m_query || !m_query->Active() || criteria.isEmpty()) {
        m_run.reset();
        m_criteria = criteria;
        m_filtered = false;
        m_visible.clear();
        m_visible.shrink_to_fit();
        m_counts = {};
        if (m_query && m_query->Active() && m_fields.status) {
            RowFilter filter(*m_query, m_fields, criteria, m_formats, m_fold);
            for (int row = 0, n = totalRows(); row < n; ++row) {
                switch (filter.statusOf(row)) {
                case StatusGroup::Done: ++m_counts.done; break;
                case StatusGroup::Aborted: ++m_counts.aborted; break;
                case StatusGroup::Pending: ++m_counts.pending; break;
                case StatusGroup::All: break;
                }
            }
        }
        m_counts.all = totalRows();
        mapShownRows();
        return;
    }
    auto run = std::make_unique<Run>(*this, criteria);
    // Typing on narrows: only the rows the shorter text kept can match the longer one.
    // The counts need every status, so this holds only while all statuses are shown.
    const bool narrows = m_filtered && !m_run && criteria.status == StatusGroup::All
                         && m_criteria.status == StatusGroup::All && criteria.from == m_criteria.from
                         && criteria.to == m_criteria.to && criteria.text.size() > m_criteria.text.size()
                         && m_fold.fold(criteria.text).find(m_fold.fold(m_criteria.text)) != std::string::npos;
    if (narrows) {
        run->narrowing = true;
        run->source = m_visible;
    }
    m_run = std::move(run);
}

bool RowView::filterStep(int rows)
{
    if (!m_run)
        return true;
    Run& run = *m_run;
    const size_t total = run.narrowing ? run.source.size() : size_t(totalRows());
    const size_t end = std::min(total, run.next + size_t(std::max(rows, 0)));
    for (; run.next < end; ++run.next) {
        const size_t i = run.next;
        const int row = run.narrowing ? run.source[i] : m_order.empty() ? int(i) : m_order[i];
        if (!run.filter.passesTextAndDate(row))
            continue;
        const StatusGroup group = run.filter.statusOf(row);
        ++run.counts.all;
        switch (group) {
        case StatusGroup::Done: ++run.counts.done; break;
        case StatusGroup::Aborted: ++run.counts.aborted; break;
        case StatusGroup::Pending: ++run.counts.pending; break;
        case StatusGroup::All: break;
        }
        if (run.filter.statusWanted(group))
            run.found.push_back(row);
    }
    return run.next >= total;
}

void RowView::finishFilter()
{
    if (!m_run || !filterStep(0))
        return;
    Run& run = *m_run;
    m_criteria = run.criteria;
    m_counts = run.counts;
    m_visible = std::move(run.found);
    m_visible.shrink_to_fit();
    m_filtered = true;
    m_run.reset();
    mapShownRows();
}

void RowView::applyFilter(const FilterCriteria& criteria)
{
    startFilter(criteria);
    while (!filterStep(1 << 20)) {
    }
    finishFilter();
}
