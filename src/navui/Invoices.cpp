/*
 * Finds the submissions whose invoices were never accepted and whose latest try was rejected or is
 * still pending. The work is cut into step() calls: the first ones group the rows' invoices by
 * adoszam and number in a hash table, the later ones walk that table and put flags on the row of
 * each such invoice's latest submission. marked() and numbersOf() have results only once step()
 * has returned true. Slots keep row numbers instead of texts, so the submissions' rows must stay
 * as they are until then.
 */
#include "navui/Invoices.h"

#include "db/Fields.h"
#include "db/TZQuery.h"
#include "navui/StatusMarks.h"

#include <algorithm>
#include <functional>
#include <new>
#include <tuple>

namespace nav {

// An invoice: its key's texts are read from the row that brought it, so that the table holds no
// copy of a cell.
struct UnreportedInvoices::Slot {
    quint64 hash; // 0: empty
    int keyRow;
    quint32 text; // the number as an answer names it; 0: the key row's own number
    // The row of the latest submission so far, in the order that earlier() gives.
    int latest;
    Standing standing; // of the latest submission
    // Once set it stays set: a later rejection does not make an accepted invoice unreported.
    bool reported;
    quint16 position; // of that submission's invoice, in its batch
};

namespace {

using Standing = UnreportedInvoices::Standing;

// Bits of a row's entry in m_flags. The first two say why the row may be marked; batchFlag says
// its answer holds two or more invoices, so numbersOf() has to name the ones concerned.
enum Flag : quint8 { finalFlag = 1, pendingFlag = 2, batchFlag = 4 };

Standing standingOf(StatusMark mark)
{
    switch (mark) {
    case StatusMark::Done: return Standing::Accepted;
    case StatusMark::Aborted: return Standing::Rejected;
    case StatusMark::Pending: return Standing::Pending;
    case StatusMark::None: break;
    }
    return Standing::Unknown;
}

Standing standingOf(Outcome outcome)
{
    switch (outcome) {
    case Outcome::Success:
    case Outcome::SuccessWithWarnings: return Standing::Accepted;
    case Outcome::Rejected: return Standing::Rejected;
    case Outcome::Pending: return Standing::Pending;
    default: break;
    }
    return Standing::Unknown;
}

// Accepted and Unknown give no flag: a latest submission of unknown standing leaves its row
// unmarked.
quint8 flagOf(Standing standing)
{
    return standing == Standing::Rejected ? finalFlag : standing == Standing::Pending ? pendingFlag : 0;
}

} // namespace

UnreportedInvoices::UnreportedInvoices(const TZQuery& submissions, const StatusMarks& marks)
    : m_marks(marks), m_adoszam(submissions.FieldByName("adoszam")),
      m_number(submissions.FieldByName("bizonylatszam")), m_date(submissions.FieldByName("letrejott_datum")),
      m_time(submissions.FieldByName("letrejott_ido")), m_kod(submissions.FieldByName("kod")),
      m_rows(submissions.Active() ? submissions.RecordCount() : 0)
{
}

UnreportedInvoices::~UnreportedInvoices() = default;

bool UnreportedInvoices::step(int rows)
{
    if (m_done || rows <= 0)
        return m_done;
    if (!m_slots) {
        // Zeroed pages from the system, touched only as they fill.
        m_capacity = 16;
        // A power of two, because slotOf masks the hash instead of dividing, and at least twice
        // the rows to keep probes short: 100 rows give 256 slots.
        while (m_capacity < size_t(m_rows) * 2)
            m_capacity *= 2;
        m_slots.reset(static_cast<Slot*>(std::calloc(m_capacity, sizeof(Slot))));
        if (!m_slots)
            throw std::bad_alloc();
        m_flags.assign(size_t(m_rows), 0);
    }
    if (!m_grouped) {
        // The minimum is taken of what is left, so a huge `rows` cannot overflow the sum.
        const int end = m_next + std::min(rows, m_rows - m_next);
        for (; m_next < end; ++m_next)
            addRow(m_next);
        if (m_next < m_rows)
            return false;
        m_grouped = true;
        // From here m_next counts slots, no longer rows.
        m_next = 0;
        return false;
    }
    // The table is read faster than it is filled.
    const size_t end = size_t(m_next) + std::min(m_capacity - size_t(m_next), size_t(rows) * 4);
    for (size_t i = size_t(m_next); i < end; ++i)
        markSlot(m_slots.get()[i]);
    m_next = int(end);
    if (end < m_capacity)
        return false;
    // Only the flags and the reasons are needed from now on, and the reasons hold their own copies
    // of the numbers.
    m_slots.reset();
    m_names.clear();
    m_rowInvoices.clear();
    m_rowInvoices.shrink_to_fit();
    m_done = true;
    return true;
}

bool UnreportedInvoices::marked(int row) const
{
    if (!m_done || row < 0 || row >= m_rows)
        return false;
    const quint8 flags = m_flags[size_t(row)];
    // The waiting time is asked for at each call, so a pending row can become marked later without
    // another step.
    return (flags & finalFlag) || ((flags & pendingFlag) && m_marks.queriedTooLongAgo(row));
}

QStringList UnreportedInvoices::numbersOf(int row) const
{
    QStringList numbers;
    const auto it = m_reasons.find(row);
    if (it == m_reasons.end() || !marked(row))
        return numbers;
    const bool tooLong = m_marks.queriedTooLongAgo(row);
    for (const Reason& reason : it->second) {
        // A pending invoice is named only once the wait is too long; a rejected one is named
        // whenever the row is marked.
        if (!reason.pending || tooLong)
            numbers << reason.number;
    }
    return numbers;
}

std::string_view UnreportedInvoices::adoszamAt(int row) const
{
    return m_adoszam.isNullAt(row) ? std::string_view() : m_adoszam.textAt(row);
}

std::string_view UnreportedInvoices::numberOf(const Slot& slot) const
{
    if (slot.text)
        return m_names.at(slot.text);
    return m_number.isNullAt(slot.keyRow) ? std::string_view() : m_number.textAt(slot.keyRow);
}

// Converts a digest text once per id. The view points into m_names, which step() clears only after
// the last slot is read; numberOf() relies on the id having passed through here first.
std::string_view UnreportedInvoices::name(quint32 id)
{
    const auto [it, added] = m_names.try_emplace(id);
    if (added)
        it->second = m_marks.digest()->text(id).toStdString();
    return it->second;
}

bool UnreportedInvoices::earlier(int row, int than) const
{
    // Compares date, then time, then kod. The null flag stands before each value, and false sorts
    // before true, so a row lacking a date counts as later than one that has it.
    const auto when = [this](int r) {
        return std::make_tuple(m_date.isNullAt(r), m_date.isNullAt(r) ? 0 : m_date.dateAt(r).toJulianDay(),
                               m_time.isNullAt(r), m_time.isNullAt(r) ? 0 : m_time.timeAt(r).msecsSinceStartOfDay(),
                               m_kod.isNullAt(r), m_kod.isNullAt(r) ? 0 : m_kod.integerAt(r));
    };
    return when(row) < when(than);
}

void UnreportedInvoices::addRow(int row)
{
    const std::string_view own = m_number.isNullAt(row) ? std::string_view() : m_number.textAt(row);
    const DigestAnswer* answer = m_marks.answerOf(row);
    if (!answer || answer->invoices < 2) {
        // A single invoice takes the row's own number and the row's status, which needs no digest.
        add(row, {own, 0, standingOf(m_marks.statusOf(row)), 1});
        return;
    }
    // Set while grouping, so that markSlot finds it on the row later.
    m_flags[size_t(row)] |= batchFlag;
    const AnswerDigest& digest = *m_marks.digest();
    const DigestInvoice* invoices = digest.invoices(*answer);
    const DigestMessage* messages = digest.messages(*answer);
    m_rowInvoices.clear();
    for (int i = 0; i < answer->invoices; ++i) {
        RowInvoice invoice{own, 0, standingOf(invoices[i].outcome), quint16(i + 1)};
        for (const DigestMessage* m = messages; m != messages + answer->messages; ++m) {
            // Messages count invoices from 1. The first one that names this invoice with a text
            // gives its number; without one the row's own number stands.
            if (m->namesInvoice && m->invoice == i + 1 && m->value) {
                invoice.number = name(m->value);
                invoice.text = m->value;
                break;
            }
        }
        // One entry per number within a batch, so invoices left without a name fall together under
        // the row's own number. The entry whose Standing compares greater is kept, along with its
        // position.
        const auto same = std::find_if(m_rowInvoices.begin(), m_rowInvoices.end(),
                                       [&](const RowInvoice& other) { return other.number == invoice.number; });
        if (same == m_rowInvoices.end())
            m_rowInvoices.push_back(invoice);
        else if (invoice.standing > same->standing)
            *same = invoice;
    }
    for (const RowInvoice& invoice : m_rowInvoices)
        add(row, invoice);
}

void UnreportedInvoices::add(int row, const RowInvoice& invoice)
{
    if (invoice.number.empty()) {
        // Without a number there is nothing to match other submissions by, so the row is judged
        // alone and no later acceptance clears it.
        m_flags[size_t(row)] |= flagOf(invoice.standing);
        return;
    }
    const std::string_view adoszam = adoszamAt(row);
    const std::hash<std::string_view> hash;
    // The lowest bit is forced on because a hash of 0 means an empty slot.
    const quint64 key = (quint64(hash(adoszam)) * 31 + quint64(hash(invoice.number))) | 1;
    Slot& slot = slotOf(key, adoszam, invoice.number);
    const bool accepted = invoice.standing == Standing::Accepted;
    if (slot.hash == 0) {
        slot = {key, row, invoice.text, row, invoice.standing, accepted, invoice.position};
        // Grows above three quarters full: of 16 slots, the 13th entry does it (52 > 48). `slot`
        // refers into the old table after that, hence the return.
        if (++m_used * 4 > m_capacity * 3)
            grow();
        return;
    }
    slot.reported = slot.reported || accepted;
    // Rows may come in any order of time. On a tie the row added last wins.
    if (!earlier(row, slot.latest)) {
        slot.latest = row;
        slot.standing = invoice.standing;
        slot.position = invoice.position;
    }
}

UnreportedInvoices::Slot& UnreportedInvoices::slotOf(quint64 hash, std::string_view adoszam, std::string_view number)
{
    const size_t mask = m_capacity - 1;
    // Linear probing, which ends because grow() keeps some slots empty. The texts are read from
    // the rows only when the full hashes agree.
    for (size_t i = size_t(hash) & mask;; i = (i + 1) & mask) {
        Slot& slot = m_slots.get()[i];
        if (slot.hash == 0
            || (slot.hash == hash && adoszamAt(slot.keyRow) == adoszam && numberOf(slot) == number))
            return slot;
    }
}

// Only where batches name many more invoices than the list has rows.
void UnreportedInvoices::grow()
{
    std::unique_ptr<Slot, FreeSlots> old(std::move(m_slots));
    const size_t oldCapacity = m_capacity;
    m_capacity *= 2;
    m_slots.reset(static_cast<Slot*>(std::calloc(m_capacity, sizeof(Slot))));
    if (!m_slots)
        throw std::bad_alloc();
    const size_t mask = m_capacity - 1;
    for (size_t i = 0; i < oldCapacity; ++i) {
        const Slot& slot = old.get()[i];
        if (slot.hash == 0)
            continue;
        // The entries are known to differ, so the first empty slot will do and no texts are
        // compared. The place is worked out again because the wider mask lets one more bit of the
        // hash count.
        size_t at = size_t(slot.hash) & mask;
        while (m_slots.get()[at].hash != 0)
            at = (at + 1) & mask;
        m_slots.get()[at] = slot;
    }
}

void UnreportedInvoices::markSlot(const Slot& slot)
{
    if (slot.hash == 0 || slot.reported)
        return;
    const quint8 flag = flagOf(slot.standing);
    if (!flag)
        return;
    quint8& flags = m_flags[size_t(slot.latest)];
    flags |= flag;
    // Reasons are kept for batch rows only; elsewhere the row's own number already tells which
    // invoice is meant.
    if (flags & batchFlag) {
        const std::string_view number = numberOf(slot);
        QString name = QString::fromUtf8(number.data(), qsizetype(number.size()));
        // The number is borrowed from the row, so the place in the batch is added to tell the
        // invoice apart: position 3 appends "(3. számla)", while position 1 appends nothing.
        if (slot.text == 0 && slot.position > 1)
            name += QStringLiteral(u" (%1. számla)").arg(slot.position);
        m_reasons[slot.latest].push_back({name, flag == pendingFlag});
    }
}

} // namespace nav
