/*
 * Works out a list row's mark from its status text and the time it was last queried, and paints
 * it. The fields are looked up once, in the constructor, and read by row number afterwards, so the
 * query and the clock must outlive this object.
 */
#include "StatusMarks.h"

#include "Clock.h"
#include "Fields.h"
#include "TZQuery.h"

#include <QPainter>

namespace nav {

StatusMarks::StatusMarks(TZQuery& submissions, const Clock& clock, int pendingMinutes)
    : m_submissions(submissions), m_status(submissions.FieldByName("invoice_status")),
      m_queried(submissions.FieldByName("query_timestamp")), m_clock(clock), m_pendingMinutes(pendingMinutes)
{
}

RowMark StatusMarks::markOf(int row) const
{
    if (!m_submissions.Active() || row < 0 || row >= m_submissions.RecordCount() || m_status.isNullAt(row))
        return RowMark::None;
    const std::string_view status = m_status.textAt(row);
    switch (statusMarkOf(QString::fromUtf8(status.data(), qsizetype(status.size())))) {
    case StatusMark::None:
        return RowMark::None;
    case StatusMark::Done:
        return RowMark::Done;
    case StatusMark::Aborted:
        return RowMark::Aborted;
    case StatusMark::Pending:
        break;
    }
    // With no query time there is nothing to measure the wait from, so the row stays plainly
    // pending.
    if (m_queried.isNullAt(row))
        return RowMark::Pending;
    const QDateTime queried(m_queried.dateAt(row), m_queried.timeAt(row));
    // The limit itself still counts as in time: queried at 10:00 with 60 minutes allowed, a row is
    // Pending at 11:00 and PendingTooLong after it.
    return queried.addSecs(qint64(m_pendingMinutes) * 60) < m_clock.localNow() ? RowMark::PendingTooLong
                                                                                : RowMark::Pending;
}

void StatusMarks::paint(QPainter& painter, const QRect& rect, int row) const
{
    const RowMark mark = markOf(row);
    if (mark != RowMark::None)
        painter.fillRect(rect.adjusted(1, 1, -1, -1), markColor(mark));
}

} // namespace nav
