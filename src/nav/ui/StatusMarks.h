// Outcome marks in the submissions list, from each row's own invoice_status and query_timestamp.
#pragma once

#include "OutcomeLook.h"

#include <QRect>

class Clock;
class QPainter;
class TField;
class TZQuery;

namespace nav {

class StatusMarks {
public:
    // A pending row queried more than `pendingMinutes` ago by `clock` is marked as too long pending.
    StatusMarks(TZQuery& submissions, const Clock& clock, int pendingMinutes);

    // Reads only the row's fields in the result already held: no statement, no other row.
    RowMark markOf(int row) const;
    // Fills the indicator cell `rect` of `row` with its mark's colour.
    void paint(QPainter& painter, const QRect& rect, int row) const;

private:
    TZQuery& m_submissions;
    TField& m_status;
    TField& m_queried;
    const Clock& m_clock;
    int m_pendingMinutes;
};

} // namespace nav
