/*
 * Gives each submission outcome its colour and its icon, and each list mark its colour. The
 * outcome colours are held in one place: markColor borrows three of them and outcomeIcon fills its
 * disc with them, so a change there shows in marks and icons alike. An icon is built in layers,
 * the coloured disc first and the white symbol over it, in units of a 16 x 16 box scaled to the
 * size asked for.
 */
#include "OutcomeLook.h"

#include <QPainter>
#include <QPainterPath>

namespace nav {

namespace {

enum class Symbol { Tick, Exclamation, Cross, Clock, Question };

Symbol symbolOf(Outcome outcome)
{
    switch (outcome) {
    case Outcome::Success:
        return Symbol::Tick;
    case Outcome::SuccessWithWarnings:
        return Symbol::Exclamation;
    case Outcome::Rejected:
    case Outcome::BadQuery:
        return Symbol::Cross;
    case Outcome::Pending:
        return Symbol::Clock;
    // UnknownTransaction and NoAnswer come here: neither says how the submission ended.
    default:
        return Symbol::Question;
    }
}

// The symbol in a 16 x 16 box.
void drawSymbol(QPainter& painter, Symbol symbol)
{
    QPainterPath path;
    switch (symbol) {
    case Symbol::Tick:
        path.moveTo(4.5, 8.5);
        path.lineTo(7, 11);
        path.lineTo(11.5, 5.5);
        break;
    case Symbol::Exclamation:
        path.moveTo(8, 4);
        path.lineTo(8, 9);
        path.moveTo(8, 11.5);
        // A stroke this short is seen as a dot, because the pen is wide and its caps are round.
        path.lineTo(8, 12);
        break;
    case Symbol::Cross:
        path.moveTo(5.5, 5.5);
        path.lineTo(10.5, 10.5);
        path.moveTo(10.5, 5.5);
        path.lineTo(5.5, 10.5);
        break;
    case Symbol::Clock:
        path.moveTo(8, 4.5);
        path.lineTo(8, 8);
        path.lineTo(11, 9.5);
        break;
    case Symbol::Question:
        path.moveTo(6, 6);
        path.cubicTo(6, 3.5, 10.5, 3.5, 10.5, 6);
        path.cubicTo(10.5, 7.5, 8, 7.5, 8, 9.5);
        path.moveTo(8, 11.5);
        path.lineTo(8, 12);
        break;
    }
    painter.setPen(QPen(Qt::white, 1.8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    // Without this the open paths would be filled with the brush left from the disc.
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(path);
}

} // namespace

QColor outcomeColor(Outcome outcome)
{
    switch (outcome) {
    case Outcome::Success:
        return QColor(0x1e, 0x7b, 0x34);
    case Outcome::SuccessWithWarnings:
        return QColor(0xb0, 0x6a, 0x00);
    case Outcome::Rejected:
        return QColor(0xc0, 0x1c, 0x28);
    case Outcome::Pending:
        return QColor(0x1c, 0x5f, 0xb8);
    case Outcome::UnknownTransaction:
    case Outcome::BadQuery:
        return QColor(0x86, 0x2e, 0x9c);
    case Outcome::NoAnswer:
        break;
    }
    return QColor(0x5e, 0x5c, 0x64);
}

QColor markColor(RowMark mark)
{
    switch (mark) {
    case RowMark::Done:
        return outcomeColor(Outcome::Success);
    case RowMark::Aborted:
        return outcomeColor(Outcome::Rejected);
    case RowMark::Pending:
        return outcomeColor(Outcome::Pending);
    case RowMark::PendingTooLong:
        return QColor(0xe6, 0x61, 0x00);
    case RowMark::None:
        break;
    }
    // An invalid colour, so a caller tests for None before painting with it.
    return {};
}

QImage outcomeIcon(Outcome outcome, int size)
{
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds undefined pixels, and the corners outside the disc must show what lies
    // behind the icon.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    // At size 32 the scale is 2: the disc spans pixels 1 to 31 and the symbol's 1.8 pen becomes
    // 3.6 wide.
    painter.scale(size / 16.0, size / 16.0);
    painter.setPen(Qt::NoPen);
    painter.setBrush(outcomeColor(outcome));
    painter.drawEllipse(QRectF(0.5, 0.5, 15, 15));
    drawSymbol(painter, symbolOf(outcome));
    return image;
}

} // namespace nav
