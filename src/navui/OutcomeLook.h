// Colours and icons of the outcomes, the same in the decoded view and in the list's marks.
#pragma once

#include "nav/Outcome.h"

#include <QColor>
#include <QImage>

class QPainter;
class QRectF;

namespace nav {

// The marks of the submissions list, from its own fields.
enum class RowMark { None, Done, AlreadyReported, Aborted, Pending, PendingTooLong };

QColor outcomeColor(Outcome outcome);
QColor markColor(RowMark mark);

// A round icon of `size` pixels: the outcome's colour with its symbol in white.
QImage outcomeIcon(Outcome outcome, int size);

} // namespace nav
