/*
 * Works out the outcome, mark and texts of a submission row from two sources: the digest of the
 * answers, which goes first, and the row's own invoice_status. The lookups build on each other:
 * answerOf finds the digest's answer, outcomeOf keeps it if its outcome carries a mark, statusOf
 * falls back to the field, and markOf adds the clock for pending rows. Nothing is cached per row,
 * so a new digest or a later time shows at the next call.
 */
#include "navui/StatusMarks.h"

#include "db/Clock.h"
#include "db/Fields.h"
#include "db/TZQuery.h"

#include <QPainter>

namespace nav {

StatusMarks::StatusMarks(TZQuery& submissions, const Clock& clock, int pendingMinutes)
    : m_submissions(submissions), m_kod(submissions.FieldByName("kod")), m_status(submissions.FieldByName("invoice_status")),
      m_queried(submissions.FieldByName("query_timestamp")), m_clock(clock), m_pendingMinutes(pendingMinutes)
{
}

// Gives nullptr before the first digest, with the query closed, for a row out of range or when the
// digest has no answer for the kod. The callers need no range check of their own before using the
// answer.
const DigestAnswer* StatusMarks::answerOf(int row) const
{
    if (!m_digest || !m_submissions.Active() || row < 0 || row >= m_submissions.RecordCount())
        return nullptr;
    // The pane reads a NULL kod as 0, and so does its answer here.
    return m_digest->find(m_kod.integerAt(row));
}

std::optional<Outcome> StatusMarks::outcomeOf(int row) const
{
    const DigestAnswer* answer = answerOf(row);
    // An answer whose outcome maps to no mark counts as no outcome here, so statusOf then goes by
    // the row's own status.
    if (!answer || statusMarkOf(answer->outcome) == StatusMark::None)
        return std::nullopt;
    return answer->outcome;
}

StatusMark StatusMarks::statusOf(int row) const
{
    if (const std::optional<Outcome> outcome = outcomeOf(row))
        return statusMarkOf(*outcome);
    // An empty outcome can also mean a bad row or a closed query, so both are checked again before
    // the field is read.
    if (!m_submissions.Active() || row < 0 || row >= m_submissions.RecordCount() || m_status.isNullAt(row))
        return StatusMark::None;
    const std::string_view status = m_status.textAt(row);
    return statusMarkOf(QString::fromUtf8(status.data(), qsizetype(status.size())));
}

RowMark StatusMarks::markOf(int row) const
{
    // Asked before the switch, because statusOf reduces the outcome to a StatusMark and the switch
    // has no case for this one.
    if (outcomeOf(row) == Outcome::AlreadyReported)
        return RowMark::AlreadyReported;
    switch (statusOf(row)) {
    case StatusMark::None:
        return RowMark::None;
    case StatusMark::Done:
        return RowMark::Done;
    case StatusMark::Aborted:
        return RowMark::Aborted;
    case StatusMark::Pending:
        break;
    }
    return queriedTooLongAgo(row) ? RowMark::PendingTooLong : RowMark::Pending;
}

bool StatusMarks::queriedTooLongAgo(int row) const
{
    // Without a query time there is nothing to measure from, and the row stays plainly pending.
    if (m_queried.isNullAt(row))
        return false;
    const QDateTime queried(m_queried.dateAt(row), m_queried.timeAt(row));
    // The limit itself is not yet too long: with 30 minutes and a query at 10:00:00, the row is
    // overdue only after 10:30:00. The widening to qint64 keeps the multiplication from
    // overflowing an int.
    return queried.addSecs(qint64(m_pendingMinutes) * 60) < m_clock.localNow();
}

// Takes the answer directly, not through outcomeOf, so an outcome that carries no mark still has
// its word in the column.
QString StatusMarks::outcomeText(int row) const
{
    const DigestAnswer* answer = answerOf(row);
    return answer ? outcomeWord(answer->outcome) : QString();
}

QString StatusMarks::messageText(int row) const
{
    const DigestAnswer* answer = answerOf(row);
    return answer ? m_digest->headText(*answer) : QString();
}

QString StatusMarks::toolTip(int row) const
{
    QString words;
    if (const std::optional<Outcome> outcome = outcomeOf(row)) {
        words = outcomeWord(*outcome);
    } else if (m_submissions.Active() && row >= 0 && row < m_submissions.RecordCount() && !m_status.isNullAt(row)) {
        const std::string_view status = m_status.textAt(row);
        words = invoiceStatusWord(QString::fromUtf8(status.data(), qsizetype(status.size())).trimmed());
    }
    // Added to either source's word, since a row can be pending by its answer or by its own
    // status.
    if (markOf(row) == RowMark::PendingTooLong)
        words += QStringLiteral(u" (%1 percnél régebben lekérdezve)").arg(m_pendingMinutes);
    const QString message = messageText(row);
    if (message.isEmpty())
        return words;
    return words.isEmpty() ? message : words + u'\n' + message;
}

void StatusMarks::addRowLines(int row, std::vector<DecodedLine>& lines) const
{
    const std::optional<Outcome> outcome = outcomeOf(row);
    if (!outcome || lines.empty())
        return;
    // Safe to dereference: outcomeOf gives a value only when answerOf found an answer.
    const DigestAnswer& answer = *answerOf(row);
    std::vector<DecodedLine> added;
    if (*outcome == Outcome::PartlyRejected) {
        QString text = QStringLiteral(u"%1 / %2 számla elutasítva").arg(m_digest->rejectedInvoices(answer)).arg(answer.invoices);
        const QStringList numbers = m_digest->rejectedNumbers(answer);
        if (!numbers.isEmpty())
            text += QStringLiteral(u": ") + numbers.join(QStringLiteral(u", "));
        added.push_back({0, text});
    }
    if (const std::optional<EarlierSubmission> earlier = m_digest->earlier(m_kod.integerAt(row))) {
        added.push_back({0, QStringLiteral(u"A NAV-nál már bejelentve a korábbi sikeres küldéssel: kód %1, %2")
                                .arg(earlier->kod)
                                .arg(earlier->date.isValid() ? earlier->date.toString(QStringLiteral("yyyy.MM.dd."))
                                                             : QStringLiteral(u"dátum nélkül"))});
    }
    if (!m_status.isNullAt(row)) {
        const std::string_view status = m_status.textAt(row);
        const QString sender = QString::fromUtf8(status.data(), qsizetype(status.size())).trimmed();
        // The sender's status is listed only when it leads to another mark than the answer's
        // outcome does.
        if (statusMarkOf(sender) != statusMarkOf(*outcome))
            added.push_back({0, QStringLiteral(u"A küldő program szerint: ") + sender});
    }
    // The first line is replaced and the added ones go right behind it: three lines with two added
    // become five, the outcome, the two new ones, then the old second and third.
    lines[0] = DecodedLine(0, outcomeWord(*outcome), *outcome, true);
    lines.insert(lines.begin() + 1, added.begin(), added.end());
}

RowMark StatusMarks::paint(QPainter& painter, const QRect& rect, int row) const
{
    const RowMark mark = markOf(row);
    // None has no colour, so nothing is filled, but the mark is still returned for the caller to
    // record.
    if (mark != RowMark::None)
        painter.fillRect(rect.adjusted(1, 1, -1, -1), markColor(mark));
    return mark;
}

} // namespace nav
