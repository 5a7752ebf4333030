/*
 * Gives every outcome of a submission a colour and a symbol, draws the two as a round icon, and
 * gives the row marks colours from the same palette. Two constant tables hold the choices, one
 * keyed by outcome and one by row mark, and the public functions find their entry there by a
 * linear search. No state is kept between calls.
 */
#include "navui/OutcomeLook.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <iterator>

namespace nav {

namespace {

const QRgb green = qRgb(0x1e, 0x7b, 0x34);
const QRgb amber = qRgb(0xb0, 0x6a, 0x00);
const QRgb red = qRgb(0xc0, 0x1c, 0x28);
const QRgb blue = qRgb(0x1c, 0x5f, 0xb8);
const QRgb purple = qRgb(0x86, 0x2e, 0x9c);
const QRgb grey = qRgb(0x5e, 0x5c, 0x64);
const QRgb orange = qRgb(0xe6, 0x61, 0x00);

enum class Symbol { Tick, Exclamation, Cross, Clock, Question };

// The symbol's strokes, in a 16 x 16 box.
QPainterPath strokesOf(Symbol symbol)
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
        // The second stroke is only half a unit long: the round caps of the icon's pen turn it
        // into a dot. The question mark ends the same way.
        path.moveTo(8, 11.5);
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
    return path;
}

struct Look {
    Outcome outcome;
    QRgb colour;
    Symbol symbol;
};

const Look looks[] = {
    {Outcome::Success, green, Symbol::Tick},
    {Outcome::SuccessWithWarnings, amber, Symbol::Exclamation},
    {Outcome::Rejected, red, Symbol::Cross},
    {Outcome::Pending, blue, Symbol::Clock},
    {Outcome::UnknownTransaction, purple, Symbol::Question},
    {Outcome::BadQuery, purple, Symbol::Cross},
    {Outcome::PartlyRejected, red, Symbol::Exclamation},
    {Outcome::AlreadyReported, grey, Symbol::Tick},
    {Outcome::NoAnswer, grey, Symbol::Question},
};

static_assert(std::size(looks) == outcomeCount, "every outcome has its look");

// Dereferences the search's result without a test for the end, so each outcome needs its own entry
// in looks; the assertion above compares only the number of entries.
const Look& lookOf(Outcome outcome)
{
    return *std::find_if(std::begin(looks), std::end(looks), [outcome](const Look& look) { return look.outcome == outcome; });
}

struct MarkLook {
    RowMark mark;
    QRgb colour;
};

const MarkLook markLooks[] = {
    {RowMark::Done, green},
    {RowMark::AlreadyReported, grey},
    {RowMark::Aborted, red},
    {RowMark::Pending, blue},
    {RowMark::PendingTooLong, orange},
};

} // namespace

QColor outcomeColor(Outcome outcome)
{
    return QColor(lookOf(outcome).colour);
}

// RowMark::None has no entry in the table and gets an invalid QColor.
QColor markColor(RowMark mark)
{
    const auto look = std::find_if(std::begin(markLooks), std::end(markLooks), [mark](const MarkLook& l) { return l.mark == mark; });
    return look == std::end(markLooks) ? QColor() : QColor(look->colour);
}

QImage outcomeIcon(Outcome outcome, int size)
{
    const Look& look = lookOf(outcome);
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    // A new QImage has undefined pixels, so the corners outside the circle must be cleared first.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    // Everything below is in units of the 16 x 16 box, pen width included: at size 32 the factor
    // is 2 and the 1.8 pen draws 3.6 pixels wide.
    painter.scale(size / 16.0, size / 16.0);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(look.colour));
    painter.drawEllipse(QRectF(0.5, 0.5, 15, 15));
    painter.setPen(QPen(Qt::white, 1.8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(strokesOf(look.symbol));
    return image;
}

} // namespace nav
