// The submissions list by invoice, for the "Bejelentetlen" button: each invoice, by tax number
// and invoice number, with its submissions in the order of (letrejott_datum, letrejott_ido, kod).
#pragma once

#include "rows/RowMarking.h"

#include <QStringList>
#include <QtGlobal>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

class TField;
class TZQuery;

namespace nav {

class StatusMarks;

// Marks each row that is the latest submission of an invoice none of whose submissions was
// accepted, when that submission is final, or pending and queried too long ago. A batch counts
// for each of its invoices: under the number that a message of the invoice points at as its own
// (invoiceNumber), else under the row's own number, as its first invoice does. Several invoices
// of one row under one number count as accepted only when all of them were. Of rows equal in
// that order the later in the list counts as the later one; NULLs come last, as the server sorts
// them. A row without an invoice number is an invoice of its own.
class UnreportedInvoices : public RowMarking {
public:
    // Over the rows `submissions` holds now, with the outcomes `marks` gives now: both must stay
    // as they are until the marking is done.
    UnreportedInvoices(const TZQuery& submissions, const StatusMarks& marks);
    ~UnreportedInvoices() override;

    bool step(int rows) override;
    bool marked(int row) const override;
    // The numbers of a marked batch's invoices that put it in the list, once done; an invoice
    // its answer does not number, as the row's number and its place: "SZ-1 (2. számla)".
    QStringList numbersOf(int row) const;

    // What an invoice's submission did for it, graver last.
    enum class Standing : quint8 { Accepted, Unknown, Pending, Rejected };

private:
    struct Slot;
    struct FreeSlots {
        void operator()(Slot* table) const { std::free(table); }
    };
    struct RowInvoice {
        std::string_view number;
        quint32 text; // the digest's text of a number the answer names; 0: the row's own
        Standing standing;
        quint16 position; // in the batch, from 1: of its gravest invoice under the number
    };
    struct Reason {
        QString number;
        bool pending;
    };

    void addRow(int row);
    void add(int row, const RowInvoice& invoice);
    Slot& slotOf(quint64 hash, std::string_view adoszam, std::string_view number);
    void grow();
    void markSlot(const Slot& slot);
    std::string_view adoszamAt(int row) const;
    std::string_view numberOf(const Slot& slot) const;
    // The digest's text `id` as the cells hold their texts.
    std::string_view name(quint32 id);
    bool earlier(int row, int than) const;

    const StatusMarks& m_marks;
    const TField& m_adoszam;
    const TField& m_number;
    const TField& m_date;
    const TField& m_time;
    const TField& m_kod;
    int m_rows;
    int m_next = 0;
    bool m_grouped = false; // every row is in the table; then the table is read
    bool m_done = false;
    // The invoices: open addressing over a power of two slots, at most three quarters full.
    std::unique_ptr<Slot, FreeSlots> m_slots;
    size_t m_capacity = 0;
    size_t m_used = 0;
    std::unordered_map<quint32, std::string> m_names;
    std::vector<RowInvoice> m_rowInvoices;
    std::vector<quint8> m_flags; // per row
    std::unordered_map<int, std::vector<Reason>> m_reasons; // of marked batches
};

} // namespace nav
