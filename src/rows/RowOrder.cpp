/*
 * Sorts row numbers by one column in portions, so that the caller can do other work in between. A
 * constructor decides how a row becomes a 64-bit key; step then goes through making keys, sorting
 * short blocks and merging them, and takeRows hands over the result. The position within each
 * phase is kept in members, so any call can stop midway and the next goes on from there. Rows
 * without a value wait in m_nulls and end up last in both directions. Equal rows keep their
 * original order throughout.
 */
#include "rows/RowOrder.h"

#include "db/Fields.h"

#include <QByteArray>
#include <QDate>
#include <QList>
#include <algorithm>
#include <cstring>
#include <limits>
#include <string>

namespace {

// Runs this long are sorted at once before the merge passes.
const size_t blockSize = 512;
// The collation keys are made into blocks of this size (or of one longer key).
const size_t keyBlockSize = size_t(1) << 20;

// Milliseconds from day zero, of the date and time the list shows; infinity and years
// above 9999 in their places before and after all others.
qint64 timeKey(const TField& field, int row)
{
    // The time adds at most 86399999, less than one day's step, so a later day always has the
    // greater key.
    if (!field.beyondCalendarAt(row))
        return field.dateAt(row).toJulianDay() * 86400000 + field.timeAt(row).msecsSinceStartOfDay();
    const std::string_view text = field.textAt(row);
    if (text == "-infinity")
        return std::numeric_limits<qint64>::min();
    if (text == "infinity")
        return std::numeric_limits<qint64>::max();
    // "YYYYY-MM-DD...": QDate holds such years, it only cannot read them.
    const std::string_view date = text.substr(0, text.find(' '));
    // The time of day is dropped here: two such values on the same day tie and keep their row
    // order.
    const QList<QByteArray> parts = QByteArray(date.data(), qsizetype(date.size())).split('-');
    const QDate day = parts.size() == 3 ? QDate(parts[0].toInt(), parts[1].toInt(), parts[2].toInt()) : QDate();
    // Text that gives no day sorts just below infinity.
    return day.isValid() ? day.toJulianDay() * 86400000 : std::numeric_limits<qint64>::max() - 1;
}

} // namespace

// The key maker holds `this` and the field's address: the sorter must stay where it is, and the
// field alive, until all keys are made.
RowSorter::RowSorter(int rows, const TField& field, Qt::SortOrder order)
    : m_rows(std::max(rows, 0)), m_text(field.kind() == FieldKind::String || field.kind() == FieldKind::Blob),
      m_descending(order == Qt::DescendingOrder)
{
    m_keyed.reserve(size_t(m_rows));
    const TField* f = &field;
    switch (field.kind()) {
    case FieldKind::Integer:
        m_addKey = [this, f](int row) { m_keyed.push_back({f->integerAt(row), row}); };
        break;
    case FieldKind::Date:
    case FieldKind::Time:
    case FieldKind::DateTime:
        m_addKey = [this, f](int row) { m_keyed.push_back({timeKey(*f, row), row}); };
        break;
    case FieldKind::String:
    case FieldKind::Blob:
        // `copy` belongs to the lambda, so its memory is reused from row to row.
        m_addKey = [this, f, copy = std::string()](int row) mutable {
            const std::string_view text = f->textAt(row);
            // The collation wants terminated strings: a cell cut to its size or a padded
            // character(n) value is copied first.
            const char* terminated = text.data();
            // Looks at the byte just past the view, so textAt has to point into storage that
            // reaches at least that far.
            if (text.data()[text.size()] != '\0') {
                copy.assign(text);
                terminated = copy.c_str();
            }
            m_keyed.push_back({textKey(terminated), row});
        };
        break;
    }
    // Wraps the maker chosen above, so that the null test stands in one place for all kinds.
    auto addKey = std::move(m_addKey);
    m_addKey = [this, f, addKey = std::move(addKey)](int row) {
        if (f->isNullAt(row))
            m_nulls.push_back(row);
        else
            addKey(row);
    };
}

RowSorter::RowSorter(int rows, std::function<QString(int row)> textOf, Qt::SortOrder order)
    : m_rows(std::max(rows, 0)), m_text(true), m_descending(order == Qt::DescendingOrder)
{
    m_keyed.reserve(size_t(m_rows));
    m_addKey = [this, textOf = std::move(textOf)](int row) {
        const QByteArray text = textOf(row).toUtf8();
        // A computed text has no NULL; an empty one takes its place and goes last.
        if (text.isEmpty())
            m_nulls.push_back(row);
        else
            m_keyed.push_back({textKey(text.constData()), row});
    };
}

// Finds room but does not claim it: only textKey moves m_blockUsed on. A full block is left as it
// is and a new one begun, since growing it would move keys that are already pointed to.
char* RowSorter::keyRoom(size_t size)
{
    if (m_keyBlocks.empty() || m_blockSize - m_blockUsed < size) {
        m_blockSize = std::max(keyBlockSize, size);
        m_keyBlocks.emplace_back(new char[m_blockSize]);
        m_blockUsed = 0;
    }
    return m_keyBlocks.back().get() + m_blockUsed;
}

// strxfrm turns the text into bytes that strcmp orders as the locale's collation would, so the
// costly part is done once per row and not at each comparison.
qint64 RowSorter::textKey(const char* text)
{
    // A first guess that mostly spares a second call: 4 characters get 32 bytes.
    const size_t room = 4 * std::strlen(text) + 16;
    char* key = keyRoom(room);
    const size_t length = std::strxfrm(key, text, room);
    // The text did not fit and the buffer's content cannot be used, but the length returned is
    // exact, so the second call has enough room.
    if (length >= room) {
        key = keyRoom(length + 1);
        std::strxfrm(key, text, length + 1);
    }
    m_blockUsed += length + 1; // with its terminator
    // The key is the address itself, so m_keyBlocks must live for as long as keys are compared.
    return qint64(reinterpret_cast<quintptr>(key));
}

// Picks one of four comparisons before the loops start, so that they need not ask about kind or
// direction each time. Descending swaps the two sides instead of reversing the result, which would
// turn equal rows around.
template <class Visit>
void RowSorter::withLess(Visit visit) const
{
    const auto text = [](const Keyed& keyed) { return reinterpret_cast<const char*>(quintptr(keyed.key)); };
    if (m_text && m_descending)
        visit([text](const Keyed& a, const Keyed& b) { return std::strcmp(text(b), text(a)) < 0; });
    else if (m_text)
        visit([text](const Keyed& a, const Keyed& b) { return std::strcmp(text(a), text(b)) < 0; });
    else if (m_descending)
        visit([](const Keyed& a, const Keyed& b) { return b.key < a.key; });
    else
        visit([](const Keyed& a, const Keyed& b) { return a.key < b.key; });
}

// Work left over from one phase goes into the next. Zero or less does nothing but tell whether the
// sort is done.
bool RowSorter::step(int work)
{
    size_t left = size_t(std::max(work, 0));
    while (m_phase != Phase::Done && left > 0) {
        switch (m_phase) {
        case Phase::Keys: keyRows(left); break;
        case Phase::Blocks: sortBlocks(left); break;
        case Phase::Merge: merge(left); break;
        case Phase::Done: break;
        }
    }
    return m_phase == Phase::Done;
}

void RowSorter::keyRows(size_t& work)
{
    const size_t end = std::min(size_t(m_rows), m_next + work);
    work -= end - m_next;
    for (; m_next < end; ++m_next)
        m_addKey(int(m_next));
    if (m_next == size_t(m_rows)) {
        // Lets go of whatever the key maker captured; from here on the sort reads only its own
        // keys.
        m_addKey = nullptr;
        m_next = 0;
        m_phase = Phase::Blocks;
    }
}

void RowSorter::sortBlocks(size_t& work)
{
    withLess([&](auto less) {
        // A block is sorted whole even when less work is left, so a call may overrun by up to 511
        // rows; the min below keeps the unsigned count from wrapping.
        while (m_next < m_keyed.size() && work > 0) {
            const size_t end = std::min(m_keyed.size(), m_next + blockSize);
            std::stable_sort(m_keyed.begin() + std::ptrdiff_t(m_next), m_keyed.begin() + std::ptrdiff_t(end), less);
            work -= std::min(work, end - m_next);
            m_next = end;
        }
    });
    if (m_next == m_keyed.size()) {
        m_spare.resize(m_keyed.size());
        m_width = blockSize;
        // Equal values tell merge that no pair is under way, so it begins by setting up the first.
        m_hi = m_out = 0;
        m_phase = Phase::Merge;
    }
}

void RowSorter::merge(size_t& work)
{
    const size_t n = m_keyed.size();
    while (work > 0) {
        if (m_out == m_hi) { // the pair is merged: on to the next, or the next pass
            // The pass has reached the end: the merged rows become the input of the next one, with
            // runs twice as long.
            if (m_hi == n && n > 0) {
                std::swap(m_keyed, m_spare);
                m_width *= 2;
                m_hi = 0;
            }
            // 1300 rows start as runs of 512, 512 and 276; the passes at widths 512 and 1024 join
            // them, and 2048 ends the sort. Up to 512 rows need no pass at all.
            if (m_width >= n) {
                m_spare = {};
                m_phase = Phase::Done;
                return;
            }
            const size_t lo = m_hi;
            // A last run without a partner gets m_mid equal to m_hi and is simply copied across.
            m_mid = std::min(lo + m_width, n);
            m_hi = std::min(lo + 2 * m_width, n);
            m_i = lo;
            m_j = m_mid;
            m_out = lo;
        }
        const size_t end = std::min(m_hi, m_out + work);
        work -= end - m_out;
        // Equal keys keep their order: the left run's go first.
        withLess([&](auto less) {
            // The right run gives a row only when it has one left and the left run is used up or
            // its key is strictly greater.
            for (; m_out < end; ++m_out)
                m_spare[m_out] = m_j < m_hi && (m_i >= m_mid || less(m_keyed[m_j], m_keyed[m_i])) ? m_keyed[m_j++]
                                                                                                  : m_keyed[m_i++];
        });
    }
}

std::vector<int> RowSorter::takeRows()
{
    std::vector<int> rows;
    // Asked too early, it returns nothing and leaves the sort untouched.
    if (m_phase != Phase::Done)
        return rows;
    rows.reserve(m_keyed.size() + m_nulls.size());
    for (const Keyed& keyed : m_keyed)
        rows.push_back(keyed.row);
    rows.insert(rows.end(), m_nulls.begin(), m_nulls.end());
    // The result is given once: the memory goes here, and a second call returns an empty list.
    m_keyed = {};
    m_keyBlocks.clear();
    m_nulls = {};
    return rows;
}
