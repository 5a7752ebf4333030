#include "textview/TextView.h"

#include "textview/AccessibleTextView.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QFocusEvent>
#include <QMenu>
#include <QPainter>
#include <QScrollBar>
#include <QStyleHints>
#include <QTextBoundaryFinder>
#include <QTextLayout>
#include <algorithm>
#include <cmath>

namespace {

// Laying out a character costs about as much as drawing it, and a pane shows about a hundred
// characters of a line: short pieces keep both close to what is seen.
const qsizetype pieceUnits = 128;
// How far back from a piece's nominal end a '>' or a blank is looked for.
const qsizetype seamReach = pieceUnits / 4;
// How far into its last known line the text is looked at for the lines in view before a paint;
// lines below a longer one are found between events, so a long line costs no more than a short one.
const qsizetype paintScanUnits = qsizetype(64) << 10;
const qsizetype backgroundScanUnits = qsizetype(4) << 20;
// The lines below are found in steps of this many units while a turn of the event loop lasts.
const qsizetype scanStepUnits = qsizetype(1) << 20;
// Laid-out pieces kept beyond those of the last paint.
const size_t keptPieces = 512;
// Characters laid out beyond the last one shown, so that what is shown is shaped as in the
// whole line (a ligature or a joining form depends on the next characters).
const int cutSlack = 2;
// The most pieces of a line that are each laid out whole when shown.
const qsizetype wholePieces = 4;
// Kerning sets a line of XML up to about 1% narrower than its characters' advances add up to:
// a piece is laid out that much further, so that its first layout reaches as far as shown.
const double kerningAllowance = 0.02;
// As in the plain-text edit.
const double tabStop = 80;

bool seam(char16_t unit) { return unit == '>' || unit == ' '; }

// The line's tab stops as seen from a piece that starts `origin` pixels into it, as far as
// `extent` pixels into the piece.
QList<qreal> tabStopsFrom(double origin, double extent)
{
    QList<qreal> stops;
    for (double stop = (std::floor(origin / tabStop) + 1) * tabStop - origin; stop <= extent + tabStop; stop += tabStop)
        stops.append(stop);
    return stops;
}

} // namespace

struct TextView::Piece {
    qsizetype from = 0;
    qsizetype to = 0; // the end of what is laid out: the piece's end, or less when shown only in part
    QTextLayout layout;
    std::vector<int> offsets; // for each UTF-16 index of the layout's text, its unit offset from `from`
    double width = 0;
    double reach = 0; // how far from its start it shows what the whole piece shows
    quint64 usedInPaint = 0;

    int indexOf(qsizetype pos) const
    {
        return int(std::lower_bound(offsets.begin(), offsets.end(), int(pos - from)) - offsets.begin());
    }
    qsizetype positionOf(int index) const { return from + offsets[size_t(index)]; }
};

struct TextView::Wide {
    std::map<qsizetype, double> deltas; // measured pieces: their width less the estimate
};

TextView::TextView(QWidget* parent) : QAbstractScrollArea(parent)
{
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setFocusPolicy(Qt::StrongFocus);
    viewport()->setCursor(Qt::IBeamCursor);
    horizontalScrollBar()->setSingleStep(20);
    verticalScrollBar()->setSingleStep(1);
    m_scanner.setInterval(0);
    connect(&m_scanner, &QTimer::timeout, this, [this] { scanInBackground(); });
    connect(&m_find, &TextFind::changed, viewport(), qOverload<>(&QWidget::update));
    static const bool accessible = (QAccessible::installFactory(AccessibleTextView::create), true);
    Q_UNUSED(accessible);
    fontChanged();
}

TextView::~TextView() = default;

void TextView::setUtf8(const QByteArray& bytes)
{
    setText(PaneText::fromUtf8(bytes));
}

void TextView::setPlainText(const QString& text)
{
    setText(PaneText::fromString(text));
}

void TextView::setText(PaneText text)
{
    m_text = std::move(text);
    resetView();
    emit textChanged();
}

void TextView::releaseText()
{
    m_text = PaneText();
    forgetText();
}

void TextView::forgetText()
{
    m_scanner.stop();
    m_lines.reset();
    m_offsets.reset();
    m_pieces.clear();
    m_wide.clear();
    m_anchor = m_position = 0;
    m_goalX = -1;
    m_find.restart();
}

void TextView::resetView()
{
    forgetText();
    m_contentWidth = 0;
    horizontalScrollBar()->setValue(0);
    verticalScrollBar()->setValue(0);
    prepareShownLines();
    viewport()->update();
}

void TextView::prepareShownLines()
{
    const qsizetype top = topLine();
    const qsizetype bottom = top + qsizetype(std::ceil(viewport()->height() / m_lineHeight)) + 1;
    while (!m_lines.complete() && m_lines.knownLines() <= bottom
           && m_lines.scanned() - m_lines.lineStart(m_lines.knownLines() - 1) < paintScanUnits)
        m_lines.scan(paintScanUnits);
    // The pieces in view are laid out now rather than in the paint, so that the scroll ranges
    // change once, with their measured widths.
    if (viewport()->isVisible())
        visitShownPieces(viewport()->rect(), [](qsizetype, qsizetype, Piece&, QPointF) {});
    for (qsizetype line = top; line < std::min(bottom, m_lines.knownLines()); ++line)
        m_contentWidth = std::max(m_contentWidth, lineWidth(line));
    updateScrollBars();
    if (!m_lines.complete())
        m_scanner.start();
}

void TextView::fontChanged()
{
    QTextLayout sample(QStringLiteral("x"), font());
    sample.beginLayout();
    QTextLine line = sample.createLine();
    line.setLeadingIncluded(true);
    sample.endLayout();
    m_lineHeight = std::max(1.0, double(line.height()));
    m_unitWidth = QFontMetricsF(font()).averageCharWidth();
    m_charWidths.setFont(font());
    m_pieces.clear();
    m_wide.clear();
    m_contentWidth = 0;
    updateScrollBars();
    viewport()->update();
}

// --- text ----------------------------------------------------------------

QString TextView::textBetween(qsizetype from, qsizetype to) const
{
    QString text = m_text.decode(from, to);
    if (text.contains(u'\r')) {
        text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        text.replace(u'\r', u'\n');
    }
    return text;
}

QString TextView::toPlainText() const
{
    return textBetween(0, m_text.size());
}

QString TextView::selectedText() const
{
    return textBetween(std::min(m_anchor, m_position), std::max(m_anchor, m_position));
}

qsizetype TextView::lineCount()
{
    m_lines.scanAll();
    updateScrollBars();
    return m_lines.knownLines();
}

void TextView::selectAll()
{
    const qsizetype anchor = m_anchor, position = m_position;
    m_anchor = 0;
    m_position = m_text.size();
    viewport()->update();
    announceMove(anchor, position);
}

void TextView::select(qsizetype from, qsizetype to)
{
    const qsizetype anchor = m_anchor, position = m_position;
    m_anchor = from;
    m_position = to;
    m_goalX = -1;
    showPosition(from);
    showPosition(to);
    restartBlink();
    viewport()->update();
    announceMove(anchor, position);
}

TextPlace TextView::place() const
{
    return {m_anchor, m_position, verticalScrollBar()->value(), horizontalScrollBar()->value(), m_text.digest()};
}

void TextView::restorePlace(const TextPlace& place)
{
    if (place.digest != m_text.digest() || std::max(place.anchor, place.position) > m_text.size())
        return;
    m_anchor = place.anchor;
    m_position = place.position;
    m_lines.reach(place.top + fullLinesShown());
    updateScrollBars();
    verticalScrollBar()->setValue(place.top);
    prepareShownLines();
    growContentWidth(lineWidth(lineOf(m_position)));
    horizontalScrollBar()->setValue(place.left);
    viewport()->update();
    announceMove(0, 0);
}

void TextView::copy() const
{
    if (hasSelection())
        QGuiApplication::clipboard()->setText(selectedText());
}

QMenu* TextView::createContextMenu(QWidget* parent)
{
    auto* menu = new QMenu(parent);
    QAction* copyAction = menu->addAction(QIcon::fromTheme(QStringLiteral("edit-copy")), QStringLiteral(u"Másolás"),
                                          this, &TextView::copy);
    copyAction->setShortcut(QKeySequence::Copy);
    copyAction->setEnabled(hasSelection());
    QAction* selectAllAction = menu->addAction(QIcon::fromTheme(QStringLiteral("edit-select-all")),
                                               QStringLiteral(u"Az összes kijelölése"), this, &TextView::selectAll);
    selectAllAction->setShortcut(QKeySequence::SelectAll);
    selectAllAction->setEnabled(!m_text.isEmpty());
    if (!actions().isEmpty()) {
        menu->addSeparator();
        menu->addActions(actions());
    }
    return menu;
}

// --- pieces --------------------------------------------------------------

qsizetype TextView::extentOf(qsizetype line) const
{
    return m_lines.endKnown(line) ? m_lines.lineEnd(line) : m_lines.scanned();
}

qsizetype TextView::pieceCount(qsizetype line) const
{
    const qsizetype length = extentOf(line) - m_lines.lineStart(line);
    if (!m_lines.endKnown(line))
        return length / pieceUnits; // only the pieces that are sure to be whole
    return std::max<qsizetype>(1, (length + pieceUnits - 1) / pieceUnits);
}

qsizetype TextView::pieceStart(qsizetype line, qsizetype piece) const
{
    const qsizetype start = m_lines.lineStart(line);
    if (piece == 0)
        return start;
    if (m_lines.endKnown(line) && piece >= pieceCount(line))
        return m_lines.lineEnd(line);
    const qsizetype nominal = start + piece * pieceUnits;
    for (qsizetype i = nominal - 1; i >= nominal - seamReach; --i) {
        if (seam(m_text.unitAt(i)))
            return i + 1;
    }
    return m_text.boundaryAtOrBefore(nominal);
}

qsizetype TextView::pieceOf(qsizetype line, qsizetype pos) const
{
    const qsizetype count = pieceCount(line);
    qsizetype piece = std::min((pos - m_lines.lineStart(line)) / pieceUnits, std::max<qsizetype>(0, count - 1));
    if (piece + 1 < count && pos >= pieceStart(line, piece + 1))
        ++piece;
    return piece;
}

double TextView::pieceX(qsizetype line, qsizetype piece) const
{
    double x = double(pieceStart(line, piece) - m_lines.lineStart(line)) * m_unitWidth;
    const auto wide = m_wide.find(line);
    if (wide != m_wide.end()) {
        for (auto it = wide->second->deltas.begin(); it != wide->second->deltas.end() && it->first < piece; ++it)
            x += it->second;
    }
    return x;
}

qsizetype TextView::pieceAtX(qsizetype line, double x) const
{
    qsizetype low = 0, high = std::max<qsizetype>(0, pieceCount(line) - 1);
    while (low < high) {
        const qsizetype mid = (low + high + 1) / 2;
        if (pieceX(line, mid) <= x)
            low = mid;
        else
            high = mid - 1;
    }
    return low;
}

double TextView::lineWidth(qsizetype line) const
{
    if (pieceCount(line) == 1) {
        const auto it = m_pieces.find({line, 0});
        if (it != m_pieces.end())
            return it->second->width;
    }
    return pieceX(line, pieceCount(line));
}

TextView::Piece& TextView::piece(qsizetype line, qsizetype index, double reach)
{
    std::unique_ptr<Piece>& slot = m_pieces[{line, index}];
    if (!slot || slot->reach < reach)
        slot = layOut(line, index, reach);
    slot->usedInPaint = m_paintCount;
    return *slot;
}

std::unique_ptr<TextView::Piece> TextView::layOut(qsizetype line, qsizetype index, double reach)
{
    auto piece = std::make_unique<Piece>();
    piece->from = pieceStart(line, index);
    QString text = m_text.decode(piece->from, pieceStart(line, index + 1), &piece->offsets);
    // Separators would end the layout's one line: shown as blanks instead.
    for (QChar& c : text) {
        if (c == QChar::LineSeparator || c == QChar::ParagraphSeparator)
            c = u' ';
    }
    // The pieces of a line of a few pieces are laid out whole, so that the scroll range of an
    // answer's ordinary lines is measured as far as they are shown; a longer line's range is an
    // estimate anyway, and its pieces are laid out as far as the pane shows them.
    const qsizetype pieces = pieceCount(line);
    const bool wide = pieces > 1;
    qsizetype length = pieces > wholePieces && std::isfinite(reach)
        ? m_charWidths.charsToFill(text, reach * (1 + kerningAllowance)) + cutSlack : text.size();
    QTextOption option;
    option.setWrapMode(QTextOption::NoWrap);
    option.setTabStopDistance(tabStop);
    if (index > 0 && text.contains(u'\t')) {
        // Tab stops count from the line's start. A line of a few pieces has those before this
        // one measured first; a longer one's are placed by estimate anyway.
        if (pieces <= wholePieces) {
            for (qsizetype before = 0; before < index; ++before)
                this->piece(line, before); // measured
        }
        const double extent = double(text.size()) * QFontMetricsF(font()).maxWidth()
            + double(text.count(u'\t')) * tabStop;
        option.setTabArray(tabStopsFrom(pieceX(line, index), extent));
    }
    piece->layout.setFont(font());
    piece->layout.setTextOption(option);
    piece->layout.setCacheEnabled(true);
    for (;;) {
        if (length >= text.size())
            length = text.size();
        else if (text[length].isLowSurrogate())
            ++length;
        piece->layout.setText(length == text.size() ? text : text.left(length));
        piece->layout.beginLayout();
        QTextLine textLine = piece->layout.createLine();
        textLine.setLeadingIncluded(true);
        textLine.setLineWidth(1e6);
        piece->layout.endLayout();
        piece->width = textLine.naturalTextWidth();
        piece->reach = length == text.size() ? std::numeric_limits<double>::infinity()
                                             : textLine.cursorToX(int(length) - cutSlack);
        if (piece->reach >= reach)
            break;
        // Kerned shorter still: as many characters more as the shortfall takes.
        const qsizetype shown = length - cutSlack;
        length = shown + std::max<qsizetype>(1, m_charWidths.charsToFill(QStringView(text).mid(shown), reach - piece->reach))
            + cutSlack;
    }
    piece->offsets.resize(size_t(length) + 1);
    piece->to = piece->from + piece->offsets.back();
    if (wide) {
        std::unique_ptr<Wide>& measured = m_wide[line];
        if (!measured)
            measured = std::make_unique<Wide>();
        // The next piece starts where a layout of the whole line puts its first character, with
        // the pair across the seam kerned (of 900 'i', a 64th of a pixel that rounds glyphs apart).
        double advance = piece->width;
        if (length == text.size() && !text.isEmpty() && !atLineEnd(piece->to)) {
            int units = 0;
            const QString next = m_text.decode(piece->to, m_text.characterEnd(piece->to, units));
            advance += m_charWidths.kerning(text.back(), next.front());
        }
        // What is not laid out keeps its estimate.
        measured->deltas[index] = advance - double(piece->to - piece->from) * m_unitWidth;
    }
    return piece;
}

// --- positions -----------------------------------------------------------

qsizetype TextView::lineOf(qsizetype pos)
{
    while (!m_lines.complete() && m_lines.scanned() <= pos)
        m_lines.scan(backgroundScanUnits);
    return m_lines.lineOf(pos);
}

qsizetype TextView::lineEndOf(qsizetype line)
{
    while (!m_lines.endKnown(line))
        m_lines.scan(backgroundScanUnits);
    return m_lines.lineEnd(line);
}

void TextView::knowLineTo(qsizetype line, qsizetype pos)
{
    while (!m_lines.endKnown(line) && m_lines.scanned() < pos)
        m_lines.scan(std::max(pos - m_lines.scanned(), pieceUnits));
}

bool TextView::atLineEnd(qsizetype pos) const
{
    return pos >= m_text.size() || m_text.unitAt(pos) == '\r' || m_text.unitAt(pos) == '\n';
}

double TextView::xOf(qsizetype pos)
{
    const qsizetype line = lineOf(pos);
    knowLineTo(line, pos + 2 * pieceUnits); // the piece that holds it is whole, and the next one
    const qsizetype index = pieceOf(line, pos);
    Piece& p = piece(line, index);
    return pieceX(line, index) + p.layout.lineAt(0).cursorToX(p.indexOf(pos));
}

qsizetype TextView::positionAt(qsizetype line, double x)
{
    while (!m_lines.endKnown(line) && pieceX(line, pieceCount(line)) <= x)
        m_lines.scan(backgroundScanUnits);
    const qsizetype count = pieceCount(line);
    qsizetype index = pieceAtX(line, std::max(0.0, x));
    for (;;) {
        Piece& p = piece(line, index);
        const double local = x - pieceX(line, index);
        // Measuring may have shortened the piece: the place can lie in the next one.
        if (local > p.width && index + 1 < count) {
            ++index;
            continue;
        }
        return p.positionOf(p.layout.lineAt(0).xToCursor(local, QTextLine::CursorBetweenCharacters));
    }
}

qsizetype TextView::positionAt(const QPoint& point)
{
    const qsizetype top = topLine();
    const double y = point.y() - (top == 0 ? margin : 0);
    qsizetype line = std::max<qsizetype>(0, top + qsizetype(std::floor(y / m_lineHeight)));
    if (!m_lines.reach(line))
        line = m_lines.knownLines() - 1;
    return positionAt(line, point.x() + horizontalScrollBar()->value() - margin);
}

qsizetype TextView::nextPosition(qsizetype pos, bool word)
{
    const qsizetype line = lineOf(pos);
    if (pos >= lineEndOf(line))
        return m_lines.reach(line + 1) ? m_lines.lineStart(line + 1) : pos;
    Piece& p = piece(line, pieceOf(line, pos));
    return p.positionOf(
        p.layout.nextCursorPosition(p.indexOf(pos), word ? QTextLayout::SkipWords : QTextLayout::SkipCharacters));
}

qsizetype TextView::previousPosition(qsizetype pos, bool word)
{
    const qsizetype line = lineOf(pos);
    lineEndOf(line);
    if (pos <= m_lines.lineStart(line))
        return line > 0 ? lineEndOf(line - 1) : pos;
    qsizetype index = pieceOf(line, pos);
    if (pos == pieceStart(line, index))
        --index;
    Piece& p = piece(line, index);
    return p.positionOf(
        p.layout.previousCursorPosition(p.indexOf(pos), word ? QTextLayout::SkipWords : QTextLayout::SkipCharacters));
}

void TextView::segmentAt(QTextBoundaryFinder::BoundaryType type, qsizetype pos, Segments rule, qsizetype& start,
                         qsizetype& end)
{
    const qsizetype line = lineOf(pos);
    const qsizetype lineStart = m_lines.lineStart(line);
    // A window around the place, widened while the segment reaches its edge; the line's end
    // is looked for only as far as the window reaches.
    for (qsizetype reach = 256;; reach *= 2) {
        const qsizetype from = m_text.boundaryAtOrBefore(std::max(lineStart, pos - reach));
        const qsizetype reached = m_text.boundaryAtOrBefore(pos + reach);
        knowLineTo(line, reached);
        const qsizetype lineEnd = m_lines.endKnown(line) ? m_lines.lineEnd(line) : m_text.size();
        const qsizetype to = std::min(lineEnd, reached);
        std::vector<int> offsets;
        const QString text = m_text.decode(from, to, &offsets);
        const int at = int(std::lower_bound(offsets.begin(), offsets.end(), int(pos - from)) - offsets.begin());
        const auto [first, last] = segmentIn(type, text, at, rule);
        const bool cutAtLeft = first == 0 && from > lineStart;
        const bool cutAtRight = last == text.size() && to < lineEnd;
        if ((cutAtLeft || cutAtRight) && reach < lineEnd - lineStart)
            continue;
        start = from + offsets[size_t(first)];
        end = from + offsets[size_t(last)];
        return;
    }
}

std::pair<int, int> TextView::segmentIn(QTextBoundaryFinder::BoundaryType type, const QString& text, int at,
                                        Segments rule)
{
    QTextBoundaryFinder finder(type, text);
    finder.setPosition(at);
    int first = at, last = at;
    if (rule == Segments::Items) {
        // As Qt's text widgets count them for assistive tools: only boundaries that start or
        // end an item cut, so a word's trailing blanks and punctuation stay with it.
        const auto cuts = [&] {
            return finder.boundaryReasons() & (QTextBoundaryFinder::StartOfItem | QTextBoundaryFinder::EndOfItem);
        };
        while (finder.position() > 0 && !cuts())
            finder.toPreviousBoundary();
        first = int(finder.position());
        while (finder.toNextBoundary() >= 0 && finder.position() < text.size() && !cuts()) {
        }
        last = int(finder.position());
    } else if (!finder.isAtBoundary()) {
        first = int(finder.toPreviousBoundary());
        finder.setPosition(at);
        last = int(finder.toNextBoundary());
    } else if ((finder.boundaryReasons() & QTextBoundaryFinder::EndOfItem) && at > 0) {
        // A double click just after a word selects the word.
        last = at;
        first = int(finder.toPreviousBoundary());
    } else {
        last = int(finder.toNextBoundary());
    }
    return {std::max(first, 0), last < 0 ? int(text.size()) : last};
}

// --- moves ---------------------------------------------------------------

void TextView::moveTo(qsizetype pos, bool keepAnchor, bool keepGoalX)
{
    const qsizetype anchor = m_anchor, position = m_position;
    m_position = pos;
    if (!keepAnchor)
        m_anchor = pos;
    if (!keepGoalX)
        m_goalX = -1;
    showPosition(m_position);
    restartBlink();
    viewport()->update();
    announceMove(anchor, position);
}

void TextView::announceMove(qsizetype anchor, qsizetype position)
{
    if (!QAccessible::isActive()) // Qt drops the events then; the offsets are not counted for them
        return;
    const qsizetype cursor = m_offsets.offsetOf(m_position);
    if (std::minmax(anchor, position) != std::minmax(m_anchor, m_position)) {
        QAccessibleTextSelectionEvent event(this, int(m_offsets.offsetOf(std::min(m_anchor, m_position))),
                                            int(m_offsets.offsetOf(std::max(m_anchor, m_position))));
        event.setCursorPosition(int(cursor));
        QAccessible::updateAccessibility(&event);
    }
    if (m_position != position) {
        QAccessibleTextCursorEvent event(this, int(cursor));
        QAccessible::updateAccessibility(&event);
    }
}

qsizetype TextView::verticalMove(qsizetype lines)
{
    if (m_goalX < 0)
        m_goalX = xOf(m_position);
    qsizetype line = std::max<qsizetype>(0, lineOf(m_position) + lines);
    if (!m_lines.reach(line))
        line = m_lines.knownLines() - 1;
    return positionAt(line, m_goalX);
}

bool TextView::moveKey(QKeyEvent* event)
{
    struct Move {
        QKeySequence::StandardKey move;
        QKeySequence::StandardKey select;
    };
    enum Kind { NextChar, PreviousChar, NextWord, PreviousWord, NextLine, PreviousLine, NextPage, PreviousPage,
                StartOfLine, EndOfLine, StartOfText, EndOfText };
    static const Move moves[] = {
        {QKeySequence::MoveToNextChar, QKeySequence::SelectNextChar},
        {QKeySequence::MoveToPreviousChar, QKeySequence::SelectPreviousChar},
        {QKeySequence::MoveToNextWord, QKeySequence::SelectNextWord},
        {QKeySequence::MoveToPreviousWord, QKeySequence::SelectPreviousWord},
        {QKeySequence::MoveToNextLine, QKeySequence::SelectNextLine},
        {QKeySequence::MoveToPreviousLine, QKeySequence::SelectPreviousLine},
        {QKeySequence::MoveToNextPage, QKeySequence::SelectNextPage},
        {QKeySequence::MoveToPreviousPage, QKeySequence::SelectPreviousPage},
        {QKeySequence::MoveToStartOfLine, QKeySequence::SelectStartOfLine},
        {QKeySequence::MoveToEndOfLine, QKeySequence::SelectEndOfLine},
        {QKeySequence::MoveToStartOfDocument, QKeySequence::SelectStartOfDocument},
        {QKeySequence::MoveToEndOfDocument, QKeySequence::SelectEndOfDocument},
    };
    int kind = -1;
    bool select = false;
    for (int i = 0; i < int(std::size(moves)) && kind < 0; ++i) {
        if (event->matches(moves[i].move))
            kind = i;
        else if (event->matches(moves[i].select))
            kind = i, select = true;
    }
    if (kind < 0)
        return false;
    const qsizetype line = lineOf(m_position);
    qsizetype pos = m_position;
    bool vertical = false;
    switch (Kind(kind)) {
    case NextChar: pos = nextPosition(pos, false); break;
    case PreviousChar: pos = previousPosition(pos, false); break;
    case NextWord: pos = nextPosition(pos, true); break;
    case PreviousWord: pos = previousPosition(pos, true); break;
    case NextLine: pos = verticalMove(1), vertical = true; break;
    case PreviousLine: pos = verticalMove(-1), vertical = true; break;
    case NextPage:
    case PreviousPage: {
        const qsizetype page = std::max(1, fullLinesShown());
        const qsizetype step = kind == NextPage ? page : -page;
        pos = verticalMove(step), vertical = true;
        verticalScrollBar()->setValue(int(topLine() + step));
        break;
    }
    case StartOfLine: pos = m_lines.lineStart(line); break;
    case EndOfLine: pos = lineEndOf(line); break;
    case StartOfText: pos = 0; break;
    case EndOfText:
        m_lines.scanAll();
        updateScrollBars();
        pos = m_text.size();
        break;
    }
    moveTo(pos, select, vertical);
    return true;
}

void TextView::showPosition(qsizetype pos)
{
    const qsizetype line = lineOf(pos);
    const qsizetype top = topLine();
    const qsizetype shown = std::max(1, fullLinesShown());
    updateScrollBars();
    if (line < top)
        verticalScrollBar()->setValue(int(line));
    else if (line >= top + shown)
        verticalScrollBar()->setValue(int(line - shown + 1));

    const double x = xOf(pos) + margin;
    growContentWidth(lineWidth(line));
    const int left = horizontalScrollBar()->value();
    const int width = viewport()->width();
    if (x < left + margin)
        horizontalScrollBar()->setValue(int(std::floor(x - margin)));
    else if (x + margin > left + width)
        horizontalScrollBar()->setValue(int(std::ceil(x + margin - width)));
}

// --- geometry ------------------------------------------------------------

int TextView::fullLinesShown() const
{
    // As a plain-text edit counts them: whole lines within the height less the margin.
    return std::max(0, int(std::floor((viewport()->height() - margin - 1) / m_lineHeight)));
}

qsizetype TextView::topLine() const
{
    return verticalScrollBar()->value();
}

double TextView::lineY(qsizetype line) const
{
    const qsizetype top = topLine();
    return double(line - top) * m_lineHeight + (top == 0 ? margin : 0);
}

void TextView::updateScrollBars()
{
    const int shown = fullLinesShown();
    QScrollBar* vertical = verticalScrollBar();
    vertical->setPageStep(shown);
    vertical->setRange(0, int(std::max<qsizetype>(0, m_lines.knownLines() - shown)));
    QScrollBar* horizontal = horizontalScrollBar();
    const int width = viewport()->width();
    horizontal->setPageStep(width);
    horizontal->setRange(0, std::max(0, int(m_contentWidth + 2 * margin) - width));
}

void TextView::growContentWidth(double lineWidth)
{
    if (lineWidth <= m_contentWidth)
        return;
    m_contentWidth = lineWidth;
    updateScrollBars();
}

void TextView::scanInBackground()
{
    // The line the scan goes on with, and where its known part ends in the viewport.
    const qsizetype last = m_lines.knownLines() - 1;
    const qsizetype bottom = topLine() + fullLinesShown() + 1;
    const double knownEnd = margin + lineWidth(last) - horizontalScrollBar()->value();
    if (m_scanTurn.stepsDone([this] { return !m_lines.scan(scanStepUnits); }))
        m_scanner.stop();
    if (last > bottom) {
        updateScrollBars();
        return;
    }
    growContentWidth(lineWidth(last));
    updateScrollBars();
    // Painted again only where the scan found something to show: more of the line within the
    // pane's width, or lines below it.
    if (knownEnd < viewport()->width() || (m_lines.knownLines() > last + 1 && last < bottom))
        viewport()->update();
}

void TextView::restartBlink()
{
    m_cursorOn = hasFocus();
    const int flash = QGuiApplication::styleHints()->cursorFlashTime();
    if (hasFocus() && flash >= 2)
        m_blink.start(flash / 2, this);
    else
        m_blink.stop();
}

// --- events --------------------------------------------------------------

template <class Visit>
void TextView::forEachShownPiece(const QRect& area, Visit&& visit)
{
    prepareShownLines();
    visitShownPieces(area, visit);
}

template <class Visit>
void TextView::visitShownPieces(const QRect& area, Visit&& visit)
{
    const double left = horizontalScrollBar()->value();
    for (qsizetype line = topLine(); line < m_lines.knownLines() && lineY(line) < area.bottom() + 1; ++line) {
        const double y = lineY(line);
        if (y + m_lineHeight < area.top())
            continue;
        const qsizetype count = pieceCount(line);
        for (qsizetype index = pieceAtX(line, left - margin); index < count; ++index) {
            const double x = margin + pieceX(line, index) - left;
            if (x >= area.right() + 1)
                break;
            visit(line, index, piece(line, index, viewport()->width() - x), QPointF(x, y));
        }
    }
}

QStringList TextView::shownLines()
{
    QStringList lines;
    qsizetype last = -1;
    forEachShownPiece(viewport()->rect(), [&](qsizetype line, qsizetype, Piece& p, QPointF) {
        if (line != last)
            lines << QString();
        last = line;
        lines.last() += p.layout.text();
    });
    return lines;
}

void TextView::paintEvent(QPaintEvent* event)
{
    ++m_paintCount;
    QPainter painter(viewport());
    const QPalette::ColorGroup group = hasFocus() ? QPalette::Active : QPalette::Inactive;
    painter.setPen(palette().color(group, QPalette::Text));
    QTextLayout::FormatRange selected;
    selected.format.setBackground(palette().brush(group, QPalette::Highlight));
    selected.format.setForeground(palette().brush(group, QPalette::HighlightedText));
    const qsizetype selStart = std::min(m_anchor, m_position), selEnd = std::max(m_anchor, m_position);

    // The search's matches over the selection (which is the current one, once found), the
    // current one in a colour of its own.
    QTextLayout::FormatRange found;
    found.format.setBackground(TextFind::markBackground(false));
    found.format.setForeground(TextFind::markText());
    QTextLayout::FormatRange current = found;
    current.format.setBackground(TextFind::markBackground(true));
    const std::vector<TextRange>& matches = m_find.matches();

    forEachShownPiece(event->rect(), [&](qsizetype line, qsizetype index, Piece& p, QPointF at) {
        QList<QTextLayout::FormatRange> selections;
        if (selStart < selEnd && selStart <= p.to && selEnd > p.from) {
            selected.start = p.indexOf(std::max(selStart, p.from));
            selected.length = p.indexOf(std::min(selEnd, p.to)) - selected.start;
            // A selected line break shows as the text edit shows it: one more selected place.
            if (m_lines.endKnown(line) && p.to == m_lines.lineEnd(line) && selEnd > p.to)
                ++selected.length;
            if (selected.length > 0)
                selections << selected;
        }
        for (size_t i = m_find.firstEndingAfter(p.from); i < matches.size() && matches[i].from < p.to; ++i) {
            QTextLayout::FormatRange& range = int(i) == m_find.current() ? current : found;
            range.start = p.indexOf(std::max(matches[i].from, p.from));
            range.length = p.indexOf(std::min(matches[i].to, p.to)) - range.start;
            selections << range;
        }
        p.layout.draw(&painter, at, selections);
        if (m_cursorOn && m_position >= p.from && m_position <= p.to && pieceOf(line, m_position) == index)
            p.layout.drawCursor(&painter, at, p.indexOf(m_position), 1);
    });

    if (m_pieces.size() > keptPieces) {
        for (auto it = m_pieces.begin(); it != m_pieces.end();) {
            if (it->second->usedInPaint != m_paintCount)
                it = m_pieces.erase(it);
            else
                ++it;
        }
    }
}

void TextView::resizeEvent(QResizeEvent* event)
{
    QAbstractScrollArea::resizeEvent(event);
    prepareShownLines();
}

void TextView::scrollContentsBy(int, int)
{
    prepareShownLines();
    viewport()->update();
}

void TextView::keyPressEvent(QKeyEvent* event)
{
    if (event->matches(QKeySequence::SelectAll)) {
        selectAll();
        offerPrimarySelection();
    } else if (event->matches(QKeySequence::Copy)) {
        copy();
    } else if (!moveKey(event)) {
        // Tab, Ctrl+Tab and the rest go on to the window; typing changes nothing.
        event->ignore();
        return;
    }
    event->accept();
}

void TextView::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    m_dragging = true;
    m_selectingWords = false;
    moveTo(positionAt(event->position().toPoint()), event->modifiers() & Qt::ShiftModifier);
}

void TextView::mouseMoveEvent(QMouseEvent* event)
{
    if (!m_dragging || !(event->buttons() & Qt::LeftButton))
        return;
    const qsizetype pos = positionAt(event->position().toPoint());
    if (m_selectingWords) {
        qsizetype start = 0, end = 0;
        segmentAt(QTextBoundaryFinder::Word, pos, Segments::DoubleClick, start, end);
        const bool forward = pos >= m_anchor;
        moveTo(forward ? end : start, true);
    } else {
        moveTo(pos, true);
    }
}

void TextView::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    m_dragging = false;
    offerPrimarySelection();
}

// What the mouse or Ctrl+A selected, as the plain-text edit offers it; a selection by keys alone is not.
void TextView::offerPrimarySelection() const
{
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (hasSelection() && clipboard->supportsSelection())
        clipboard->setText(selectedText(), QClipboard::Selection);
}

void TextView::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    qsizetype start = 0, end = 0;
    segmentAt(QTextBoundaryFinder::Word, positionAt(event->position().toPoint()), Segments::DoubleClick, start,
              end);
    m_anchor = start;
    moveTo(end, true);
    m_dragging = true;
    m_selectingWords = true;
}

void TextView::contextMenuEvent(QContextMenuEvent* event)
{
    QMenu* menu = createContextMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(event->globalPos());
}

void TextView::focusInEvent(QFocusEvent* event)
{
    QAbstractScrollArea::focusInEvent(event);
    restartBlink();
    viewport()->update();
}

void TextView::focusOutEvent(QFocusEvent* event)
{
    QAbstractScrollArea::focusOutEvent(event);
    restartBlink();
    viewport()->update();
}

void TextView::timerEvent(QTimerEvent* event)
{
    if (event->timerId() != m_blink.timerId()) {
        QAbstractScrollArea::timerEvent(event);
        return;
    }
    m_cursorOn = !m_cursorOn;
    viewport()->update();
}

void TextView::changeEvent(QEvent* event)
{
    QAbstractScrollArea::changeEvent(event);
    if (event->type() == QEvent::FontChange)
        fontChanged();
}
