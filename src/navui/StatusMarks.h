// Outcome marks in the submissions list: from each row's stored answer once the answers are
// read, else from its own invoice_status and query_timestamp.
#pragma once

#include "nav/AnswerDigest.h"
#include "nav/DecodedText.h"
#include "navui/OutcomeLook.h"

#include <QRect>
#include <memory>
#include <optional>

class Clock;
class QPainter;
class TField;
class TZQuery;

namespace nav {

class StatusMarks {
public:
    // A pending row queried more than `pendingMinutes` ago by `clock` is marked as too long pending.
    StatusMarks(TZQuery& submissions, const Clock& clock, int pendingMinutes);

    // The answers read so far (none: each row's own status decides).
    void setDigest(std::shared_ptr<const AnswerDigest> digest) { m_digest = std::move(digest); }
    const AnswerDigest* digest() const { return m_digest.get(); }

    // Reads only the row's fields in the result already held: no statement, no other row.
    RowMark markOf(int row) const;
    // What the row counts as, by its answer where that tells, else by its status.
    StatusMark statusOf(int row) const;
    // Whether the row was last queried more than the pending minutes ago (by the clock).
    bool queriedTooLongAgo(int row) const;
    // The row's answer, read; nullptr until then, or when it has none.
    const DigestAnswer* answerOf(int row) const;
    // The outcome its answer gives, where the answer tells one.
    std::optional<Outcome> outcomeOf(int row) const;
    // The outcome in words, empty until the row's answer is read.
    QString outcomeText(int row) const;
    // The answer's first blocking message, else its first warning: code and text.
    QString messageText(int row) const;
    // The mark's tooltip: the outcome in words and the first message.
    QString toolTip(int row) const;
    // What the decoded view of `row`'s answer adds from the rest of the list: the row's outcome
    // as the title, which invoices a batch lost, the earlier submission a duplicate repeats,
    // and the sender's own status where it says otherwise.
    void addRowLines(int row, std::vector<DecodedLine>& lines) const;

    // Fills the indicator cell `rect` of `row` with its mark's colour; returns the mark.
    RowMark paint(QPainter& painter, const QRect& rect, int row) const;

private:
    TZQuery& m_submissions;
    TField& m_kod;
    TField& m_status;
    TField& m_queried;
    const Clock& m_clock;
    int m_pendingMinutes;
    std::shared_ptr<const AnswerDigest> m_digest;
};

} // namespace nav
