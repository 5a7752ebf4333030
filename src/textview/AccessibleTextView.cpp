/*
 * Answers Qt's accessibility queries about a TextView by translating between two ways of counting:
 * the int offsets that tools use and the positions in the pane's own text. A query turns its
 * offset into a position, finds the segment around it with segmentAt, and segmentText returns the
 * text with its bounds turned back into offsets. The class has no fields of its own: cursor,
 * selection, lines and offsets are read from the view at each call, and changes go through the
 * view's moveTo.
 */
#include "textview/AccessibleTextView.h"

#include "textview/TextView.h"

#include <QScrollBar>

namespace {

// Qt's way of saying "no such segment".
QString noSegment(int* startOffset, int* endOffset)
{
    *startOffset = *endOffset = -1;
    return {};
}

// The end of the text has no character or word after it, but it is in the last line.
bool endIsInside(QAccessible::TextBoundaryType type)
{
    return type == QAccessible::LineBoundary || type == QAccessible::ParagraphBoundary
        || type == QAccessible::NoBoundary;
}

} // namespace

AccessibleTextView::AccessibleTextView(TextView* view) : QAccessibleWidget(view, QAccessible::EditableText) {}

// Qt may offer a widget under the name of each class it inherits from, so both the type and the
// name must fit; null leaves the object to other factories.
QAccessibleInterface* AccessibleTextView::create(const QString& className, QObject* object)
{
    auto* view = qobject_cast<TextView*>(object);
    return view && className == QLatin1String("TextView") ? new AccessibleTextView(view) : nullptr;
}

// The constructor takes nothing but a TextView, so the downcast needs no check.
TextView& AccessibleTextView::view() const
{
    return *static_cast<TextView*>(widget());
}

int AccessibleTextView::offsetOf(qsizetype pos) const
{
    return int(view().m_offsets.offsetOf(pos));
}

qsizetype AccessibleTextView::positionOf(int offset) const
{
    return view().m_offsets.positionOf(offset);
}

QAccessible::State AccessibleTextView::state() const
{
    QAccessible::State state = QAccessibleWidget::state();
    state.readOnly = true;
    state.multiLine = true;
    state.selectableText = true;
    return state;
}

QString AccessibleTextView::text(QAccessible::Text kind) const
{
    if (kind == QAccessible::Value)
        return view().toPlainText();
    return QAccessibleWidget::text(kind);
}

// The cast to the text interface matters: with two base classes its address differs from that of
// the object's first base, and the caller gets a bare void* that it can't adjust.
void* AccessibleTextView::interface_cast(QAccessible::InterfaceType type)
{
    if (type == QAccessible::TextInterface)
        return static_cast<QAccessibleTextInterface*>(this);
    return QAccessibleWidget::interface_cast(type);
}

// --- selection and cursor ------------------------------------------------

void AccessibleTextView::selection(int selectionIndex, int* startOffset, int* endOffset) const
{
    // The anchor lies after the cursor when the selection was made backwards, so the ends are
    // sorted: anchor 9 and cursor 4 are reported as 4 to 9.
    const TextView& v = view();
    if (selectionIndex != 0 || !v.hasSelection()) {
        *startOffset = *endOffset = 0;
        return;
    }
    *startOffset = offsetOf(std::min(v.m_anchor, v.m_position));
    *endOffset = offsetOf(std::max(v.m_anchor, v.m_position));
}

int AccessibleTextView::selectionCount() const
{
    return view().hasSelection() ? 1 : 0;
}

void AccessibleTextView::addSelection(int startOffset, int endOffset)
{
    setSelection(0, startOffset, endOffset); // the pane has one selection
}

// Moves the cursor to where it already stands, without extending, which leaves the selection
// empty.
void AccessibleTextView::removeSelection(int selectionIndex)
{
    if (selectionIndex == 0)
        view().moveTo(view().m_position, false);
}

void AccessibleTextView::setSelection(int selectionIndex, int startOffset, int endOffset)
{
    if (selectionIndex != 0)
        return;
    TextView& v = view();
    // The anchor has to be in place before moveTo, which is told to extend from it and puts the
    // cursor at the end offset.
    v.m_anchor = positionOf(startOffset);
    v.moveTo(positionOf(endOffset), true);
}

int AccessibleTextView::cursorPosition() const
{
    return offsetOf(view().m_position);
}

void AccessibleTextView::setCursorPosition(int position)
{
    view().moveTo(positionOf(position), false);
}

// --- text ----------------------------------------------------------------

QString AccessibleTextView::text(int startOffset, int endOffset) const
{
    return view().textBetween(positionOf(startOffset), positionOf(endOffset));
}

int AccessibleTextView::characterCount() const
{
    return int(view().m_offsets.count());
}

// Segments are half-open and include the line break, so that the end of one is the start of the
// next; textBeforeOffset and textAfterOffset step from segment to segment by this.
std::pair<qsizetype, qsizetype> AccessibleTextView::segmentAt(qsizetype pos, QAccessible::TextBoundaryType type) const
{
    TextView& v = view();
    const qsizetype size = v.m_text.size();
    if (type == QAccessible::NoBoundary)
        return {0, size};
    const qsizetype line = v.lineOf(pos);
    // Where the line's break ends; for a long line found only when asked.
    const auto nextLine = [&] { return v.m_lines.reach(line + 1) ? v.m_lines.lineStart(line + 1) : size; };
    switch (type) {
    case QAccessible::CharBoundary:
    case QAccessible::WordBoundary:
    case QAccessible::SentenceBoundary: {
        // In "ab\r\ncd", position 2 gives 2 to 4: both units of the break belong to one segment.
        if (v.atLineEnd(pos)) // a line break is one character of its own, "\n"
            return {pos, nextLine()};
        const auto finderType = type == QAccessible::CharBoundary ? QTextBoundaryFinder::Grapheme
            : type == QAccessible::WordBoundary                   ? QTextBoundaryFinder::Word
                                                                  : QTextBoundaryFinder::Sentence;
        qsizetype start = pos, end = pos;
        v.segmentAt(finderType, pos, TextView::Segments::Items, start, end);
        return {start, end};
    }
    default: // lines and paragraphs are the same: the pane does not wrap
        return {v.m_lines.lineStart(line), nextLine()};
    }
}

QString AccessibleTextView::segmentText(std::pair<qsizetype, qsizetype> segment, int* startOffset,
                                        int* endOffset) const
{
    *startOffset = offsetOf(segment.first);
    *endOffset = offsetOf(segment.second);
    return view().textBetween(segment.first, segment.second);
}

// Offset -1 stands for the end of the text and -2 for the cursor, as in IAccessible2. At the very
// end there is no character, word or sentence to return, but a line or the whole text still is.
QString AccessibleTextView::textAtOffset(int offset, QAccessible::TextBoundaryType boundaryType, int* startOffset,
                                         int* endOffset) const
{
    if (offset == -2)
        offset = cursorPosition();
    const qsizetype pos = offset == -1 ? view().m_text.size() : positionOf(offset);
    if (offset < -1 || (pos >= view().m_text.size() && !endIsInside(boundaryType)))
        return noSegment(startOffset, endOffset);
    return segmentText(segmentAt(pos, boundaryType), startOffset, endOffset);
}

// Finds where the current segment starts, then takes the segment holding the character before
// that. With lines in "ab\ncd", offset 4 lies in 3 to 5, the character before is at 2, and the
// answer is "ab\n". At the end of the text, the end itself serves as the start for characters,
// words and sentences.
QString AccessibleTextView::textBeforeOffset(int offset, QAccessible::TextBoundaryType boundaryType,
                                             int* startOffset, int* endOffset) const
{
    if (offset == -2)
        offset = cursorPosition();
    const qsizetype pos = offset == -1 ? view().m_text.size() : positionOf(offset);
    const qsizetype start =
        pos >= view().m_text.size() && !endIsInside(boundaryType) ? pos : segmentAt(pos, boundaryType).first;
    if (offset < -1 || start == 0 || boundaryType == QAccessible::NoBoundary)
        return noSegment(startOffset, endOffset);
    // The step back is made in offsets, since one position less could fall inside a character of
    // several bytes.
    return segmentText(segmentAt(positionOf(offsetOf(start) - 1), boundaryType), startOffset, endOffset);
}

// The end of the current segment is the start of the wanted one; when it is the text's end,
// nothing follows. An offset of -1 is refused for the same reason, once -2 has been replaced by
// the cursor.
QString AccessibleTextView::textAfterOffset(int offset, QAccessible::TextBoundaryType boundaryType, int* startOffset,
                                            int* endOffset) const
{
    if (offset == -2)
        offset = cursorPosition();
    const qsizetype pos = positionOf(offset);
    const qsizetype size = view().m_text.size();
    if (offset < 0 || pos >= size || boundaryType == QAccessible::NoBoundary)
        return noSegment(startOffset, endOffset);
    const qsizetype end = segmentAt(pos, boundaryType).second;
    if (end >= size)
        return noSegment(startOffset, endOffset);
    return segmentText(segmentAt(end, boundaryType), startOffset, endOffset);
}

QString AccessibleTextView::attributes(int offset, int* startOffset, int* endOffset) const
{
    // Plain text: one run without attributes of its own.
    Q_UNUSED(offset);
    *startOffset = 0;
    *endOffset = characterCount();
    return {};
}

// --- geometry ------------------------------------------------------------

QRect AccessibleTextView::characterRect(int offset) const
{
    TextView& v = view();
    const qsizetype pos = positionOf(offset);
    const qsizetype line = v.lineOf(pos);
    const double left = v.xOf(pos);
    int units = 0;
    // A line break has no glyph to measure, so it gets the width of one unit; another character
    // reaches to where the next one begins.
    const double right = v.atLineEnd(pos) ? left + v.m_unitWidth : v.xOf(v.m_text.characterEnd(pos, units));
    // Text coordinates become viewport ones by adding the margin and taking off the scrolled
    // distance; mapToGlobal then gives the screen coordinates that Qt expects here.
    const double x = left + TextView::margin - v.horizontalScrollBar()->value();
    const QRectF inView(x, v.lineY(line), right - left, v.m_lineHeight);
    return QRect(v.viewport()->mapToGlobal(inView.topLeft().toPoint()), inView.size().toSize());
}

int AccessibleTextView::offsetAtPoint(const QPoint& point) const
{
    TextView& v = view();
    const QPoint inView = v.viewport()->mapFromGlobal(point);
    // A point outside the viewport gives -1, even if the text would extend there when scrolled.
    return v.viewport()->rect().contains(inView) ? offsetOf(v.positionAt(inView)) : -1;
}

void AccessibleTextView::scrollToSubstring(int startIndex, int endIndex)
{
    // The start is shown last, so that it is the end that gives way when both do not fit.
    view().showPosition(positionOf(endIndex));
    view().showPosition(positionOf(startIndex));
}
