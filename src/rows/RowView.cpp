/*
 * Keeps a list's rows as row numbers into the query and builds them in passes that can run in
 * steps. A finished sort becomes m_order, a filter pass reads the rows in that order and leaves
 * those it keeps in m_visible, and mapShownRows() turns the array in use around into m_shownAt. A
 * run holds its results to itself until finishSort() or finishFilter() moves them into the view,
 * so the order must be set before a filter pass starts. Filter and count passes share one marking
 * of unreported rows, and a count of -1 stands for one not yet made.
 */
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
    int inside = 0; // of the rows found, those found only in their text beyond the cells
    StatusCounts counts;
    bool waitsForMarking = true; // marks the rows under "Bejelentetlen" before its own rows
};

// The counts without a filter being made.
struct RowView::CountRun {
    explicit CountRun(const RowView& view) : filter(*view.m_query, view.m_fields, {}, view.m_formats, view.m_fold) {}
    RowFilter filter;
    int next = 0;
    StatusCounts counts;
    bool waitsForMarking = true;
};

// A sort under way, the rows keeping their order meanwhile.
struct RowView::SortRun {
    // The sorter can be neither copied nor moved, so its arguments are forwarded and it is built
    // in place.
    template <class... Args>
    SortRun(std::pair<int, Qt::SortOrder> sort, Args&&... args) : sort(sort), sorter(std::forward<Args>(args)...)
    {
    }
    std::pair<int, Qt::SortOrder> sort;
    RowSorter sorter;
};

// Fields take the columns from 0 and the computed ones follow: with 5 fields, column 6 is
// computed[1]. A column outside both gives an empty title.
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

// Splits the columns as columnTitle() does. `queryRow` is the query's row number, not the place in
// the view, and `formats` reach only the fields.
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

namespace {

// A row's group and its unreported mark are counted apart, so one row can raise two counts.
// counts.all is left to the callers.
void count(StatusCounts& counts, StatusGroup group, bool unreported)
{
    switch (group) {
    case StatusGroup::Done: ++counts.done; break;
    case StatusGroup::Aborted: ++counts.aborted; break;
    case StatusGroup::Pending: ++counts.pending; break;
    case StatusGroup::All:
    case StatusGroup::Unreported: break;
    }
    if (unreported)
        ++counts.unreported;
}

} // namespace

// Both are defined here because the unique_ptr members need the complete run types to destroy
// them.
RowView::RowView() = default;
RowView::~RowView() = default;

// The fields are stored before reload(), whose filter and counts already read them.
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
    // The sort ends if its column is past the last one: with 5 fields and 2 computed columns, from
    // column 7 on.
    if (m_sort && m_query && m_sort->first >= int(m_query->Fields().size() + m_computed.size()))
        m_sort.reset();
    // Read before buildOrder(), which drops the run that holds it.
    const auto asked = sortAsked();
    buildOrder();
    applyFilter(m_criteria);
    if (asked)
        startSort(asked->first, asked->second);
}

void RowView::reload()
{
    // A pass under way holds what was asked for last, so its criteria win over the applied ones.
    // They are copied because the run is destroyed below.
    const FilterCriteria criteria = m_run ? m_run->criteria : m_criteria;
    // A sort under way read the rows that are gone: it starts again on the new ones.
    const auto asked = sortAsked();
    m_run.reset();
    // This also keeps startFilter() from narrowing m_visible, whose numbers belong to the old
    // rows.
    m_filtered = false; // the rows it kept are gone
    groupsChanged();
    buildOrder();
    applyFilter(criteria);
    if (asked)
        startSort(asked->first, asked->second);
}

// Gives null when there is no sort, no open query or no such column. A field is sorted by its
// typed values, a computed column by its text.
std::unique_ptr<RowView::SortRun> RowView::sorterFor(std::optional<std::pair<int, Qt::SortOrder>> sort) const
{
    if (!sort || !m_query || !m_query->Active())
        return nullptr;
    const auto& fields = m_query->Fields();
    const int column = sort->first;
    if (column < 0 || column >= int(fields.size() + m_computed.size()))
        return nullptr;
    const int rows = m_query->RecordCount();
    if (column < int(fields.size()))
        return std::make_unique<SortRun>(*sort, rows, *fields[size_t(column)], sort->second);
    return std::make_unique<SortRun>(*sort, rows, m_computed[size_t(column) - fields.size()].text, sort->second);
}

std::optional<std::pair<int, Qt::SortOrder>> RowView::sortAsked() const
{
    return m_sortRun ? std::optional(m_sortRun->sort) : std::nullopt;
}

std::optional<std::pair<int, Qt::SortOrder>> RowView::sortWanted() const
{
    return m_sortRun ? sortAsked() : m_sort;
}

// Sorts by m_sort in one go and drops any sort under way. With nothing to sort by, m_order stays
// empty, which means the server's order. m_visible and m_shownAt still follow the old order
// afterwards, so the caller must go on with showInOrder() or applyFilter().
void RowView::buildOrder()
{
    m_sortRun.reset();
    m_order.clear();
    m_order.shrink_to_fit();
    const std::unique_ptr<SortRun> run = sorterFor(m_sort);
    if (!run)
        return;
    while (!run->sorter.step(1 << 20)) {
    }
    m_order = run->sorter.takeRows();
}

int RowView::totalRows() const { return m_query && m_query->Active() ? m_query->RecordCount() : 0; }

int RowView::rowCount() const { return m_filtered ? int(m_visible.size()) : totalRows(); }

// With m_order {2, 0, 1}, view row 0 is the query's row 2. While filtered, m_visible alone
// answers, since it already follows the order.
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

// Needed after each change to m_order, m_visible or m_filtered, or viewRow() would answer for the
// old list. With 4 rows and m_visible {3, 1}, m_shownAt becomes {-1, 1, -1, 0}.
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
    startSort(fieldIndex, order);
    while (!sortStep(1 << 20)) {
    }
    finishSort();
}

void RowView::clearSort()
{
    m_sort.reset();
    reorder();
}

// Replaces a sort under way. m_sort and the shown rows stay as they are until finishSort().
void RowView::startSort(int fieldIndex, Qt::SortOrder order)
{
    m_sortRun = sorterFor(std::make_pair(fieldIndex, order));
    if (!m_sortRun) // no rows to sort: finished at once, in the server's order
        m_sortRun = std::make_unique<SortRun>(std::make_pair(fieldIndex, order), 0, std::function<QString(int)>(), order);
}

bool RowView::sortStep(int rows)
{
    return !m_sortRun || m_sortRun->sorter.step(rows);
}

// A step of 0 rows only asks whether the sort is done; if it is not, nothing changes.
void RowView::finishSort()
{
    if (!m_sortRun || !sortStep(0))
        return;
    m_sort = m_sortRun->sort;
    m_order = m_sortRun->sorter.takeRows();
    m_sortRun.reset();
    showInOrder();
}

void RowView::reorder()
{
    buildOrder();
    showInOrder();
}

// Brings the kept rows into the new order without testing them against the filter again.
void RowView::showInOrder()
{
    if (m_filtered) {
        std::vector<int> shown;
        shown.reserve(m_visible.size());
        for (int i = 0, n = totalRows(); i < n; ++i) {
            // m_shownAt still holds the old places and serves as the test for a kept row, so it
            // may be rebuilt only after this loop. With order {2, 0, 1} and rows 0 and 2 kept, the
            // result is {2, 0}.
            const int row = m_order.empty() ? i : m_order[size_t(i)];
            if (m_shownAt[size_t(row)] >= 0)
                shown.push_back(row);
        }
        m_visible = std::move(shown);
    }
    mapShownRows();
    if (m_run) { // its rows came in the old order
        // Copied first, as startFilter() takes a reference and the run that owns the criteria is
        // destroyed.
        const FilterCriteria criteria = m_run->criteria;
        m_run.reset();
        startFilter(criteria);
    }
}

void RowView::startFilter(const FilterCriteria& criteria)
{
    // Without criteria no pass is needed: the view changes at once and no run is left pending.
    if (!m_query || !m_query->Active() || criteria.isEmpty()) {
        m_run.reset();
        m_criteria = criteria;
        m_filtered = false;
        m_visible.clear();
        m_visible.shrink_to_fit();
        m_insideOnly = 0;
        if (m_allCounts) {
            // The total is known already; a count run makes the rest, going on from where it was
            // if one is under way.
            m_counts = *m_allCounts;
        } else if (m_query && m_query->Active() && m_fields.status) {
            if (!m_countRun)
                m_countRun = std::make_unique<CountRun>(*this);
            m_counts = {totalRows(), -1, -1, -1, -1};
        } else {
            m_allCounts = StatusCounts{totalRows(), 0, 0, 0, 0};
            m_counts = *m_allCounts;
        }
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
        // A copy, since m_visible goes on being shown until finishFilter().
        run->source = m_visible;
    }
    m_run = std::move(run);
}

bool RowView::filterStep(int rows)
{
    if (!m_run)
        return true;
    Run& run = *m_run;
    // markingStep() starts a new filter only when no run exists, so `run` stays valid across this
    // call.
    if (run.waitsForMarking && !markingStep(rows))
        return false;
    const size_t total = run.narrowing ? run.source.size() : size_t(totalRows());
    // A negative `rows` is raised to 0 before the cast, which would turn it into a huge number.
    const size_t end = std::min(total, run.next + size_t(std::max(rows, 0)));
    for (; run.next < end; ++run.next) {
        const size_t i = run.next;
        const int row = run.narrowing ? run.source[i] : m_order.empty() ? int(i) : m_order[i];
        if (!run.filter.passesTextAndDate(row))
            continue;
        const StatusGroup group = run.filter.statusOf(row);
        const bool unreported = isUnreported(row);
        // Counted before the status is tested, so that each button shows its own number whichever
        // one is chosen.
        ++run.counts.all;
        count(run.counts, group, unreported);
        if (run.criteria.status == StatusGroup::Unreported ? unreported : run.filter.statusWanted(group)) {
            run.found.push_back(row);
            run.inside += run.filter.foundInside() ? 1 : 0;
        }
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
    // The pass did not wait for the marking and saw no row as unreported, so its 0 would mislead.
    if (markingPending())
        m_counts.unreported = -1;
    m_insideOnly = run.inside;
    m_visible = std::move(run.found);
    m_visible.shrink_to_fit();
    m_filtered = true;
    m_run.reset();
    mapShownRows();
}

void RowView::groupsChanged()
{
    m_allCounts.reset();
    m_countRun.reset();
    dropMarking();
}

void RowView::setGroupOf(std::function<StatusGroup(int row)> groupOf)
{
    m_fields.groupOf = std::move(groupOf);
    groupsChanged();
    if (m_run) { // it reads the groups it was started with
        const FilterCriteria criteria = m_run->criteria;
        m_run.reset();
        startFilter(criteria);
    }
}

// Counts in the query's own order, as the order makes no difference to a sum. The result is kept
// in m_allCounts and shown only if no filter is applied or pending.
bool RowView::countStep(int rows)
{
    if (!m_countRun)
        return true;
    CountRun& run = *m_countRun;
    if (run.waitsForMarking && !markingStep(rows))
        return false;
    const int end = std::min(totalRows(), run.next + std::max(rows, 0));
    for (; run.next < end; ++run.next)
        count(run.counts, run.filter.statusOf(run.next), isUnreported(run.next));
    if (run.next < totalRows())
        return false;
    StatusCounts counts = run.counts;
    counts.all = totalRows();
    if (markingPending())
        counts.unreported = -1;
    m_allCounts = counts;
    m_countRun.reset();
    if (!m_filtered && !m_run)
        m_counts = counts;
    return true;
}

int RowView::countUnreported() const
{
    int count = 0;
    for (int row = 0, n = totalRows(); row < n; ++row)
        count += isUnreported(row) ? 1 : 0;
    return count;
}

bool RowView::markingStep(int rows)
{
    if (!markingPending())
        return true;
    if (!m_marking)
        m_marking = m_fields.unreported();
    if (!m_marking->step(rows))
        return false;
    m_markingDone = true;
    // Fills in the count that a pass run before the marking had to leave at -1.
    if (m_allCounts && m_allCounts->unreported < 0)
        m_allCounts->unreported = countUnreported();
    if (!m_run && m_counts.unreported < 0) {
        if (m_filtered)
            startFilter(m_criteria); // a pass that did not wait: counted again, whole
        else if (m_allCounts)
            m_counts = *m_allCounts;
    }
    return true;
}

// Finishes before returning, except for unreported rows whose marking is still pending: then the
// run is left for the caller to carry on with filterStep() and finishFilter().
void RowView::applyFilter(const FilterCriteria& criteria)
{
    startFilter(criteria);
    if (m_run && criteria.status == StatusGroup::Unreported && markingPending()) {
        // No row and no count until the marking and the pass are done, in steps: never a
        // part of the list.
        m_filtered = true;
        m_visible.clear();
        m_counts = {-1, -1, -1, -1, -1};
        m_insideOnly = 0;
        mapShownRows();
        return;
    }
    if (m_run)
        m_run->waitsForMarking = false;
    while (!filterStep(1 << 20)) {
    }
    finishFilter();
    if (m_countRun && criteria.isEmpty()) {
        m_countRun->waitsForMarking = false;
        while (!countStep(1 << 20)) {
        }
    }
}
