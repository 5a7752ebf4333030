#include "navui/DecodedView.h"

#include "controls/Metrics.h"
#include "db/Fields.h"
#include "navui/OutcomeLook.h"

#include <QContextMenuEvent>
#include <QMenu>
#include <QMimeData>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextDocumentFragment>
#include <QTextLayout>
#include <QUrl>
#include <algorithm>
#include <new>

namespace nav {

namespace {

QString iconName(Outcome outcome, bool title)
{
    return QStringLiteral("outcome:%1-%2").arg(int(outcome)).arg(title ? "title" : "line");
}

// The document's own plain text holds each icon as an object character and the indents as
// no-break spaces: copied, only the words and plain spaces are left.
QString copiedText(QString text)
{
    text.remove(QString(QChar::ObjectReplacementCharacter) + u' ');
    text.replace(QChar::Nbsp, u' ');
    return text;
}

} // namespace

DecodedView::DecodedView(QWidget* parent) : QTextEdit(parent)
{
    setFont(metrics::cellFont());
    setReadOnly(true);
    setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    // Long messages wrap at the view's width: they read whole without scrolling sideways.
    setLineWrapMode(WidgetWidth);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setTabChangesFocus(true);
    setUndoRedoEnabled(false);
    m_closedFill.setSingleShot(true);
    connect(&m_closedFill, &QTimer::timeout, this, [this] { load(); });

    m_titleBlock.setBottomMargin(4);
    fitToFont();
    connect(&m_find, &TextFind::changed, this, [this] { markMatches(); });
}

// The icons and the title's letters are sized by the view's own letters.
void DecodedView::fitToFont()
{
    m_lineIcon = QFontMetrics(font()).height() - 2;
    m_titleIcon = m_lineIcon * 3 / 2;
    for (int outcome = 0; outcome < outcomeCount; ++outcome) {
        QTextCharFormat chars;
        chars.setForeground(outcomeColor(Outcome(outcome)));
        chars.setFontWeight(QFont::Bold);
        m_outcomeFormats[0][outcome] = chars;
        chars.setProperty(QTextFormat::FontPixelSize, QFontInfo(font()).pixelSize() * 4 / 3);
        m_outcomeFormats[1][outcome] = chars;
    }
}

void DecodedView::changeEvent(QEvent* event)
{
    QTextEdit::changeEvent(event);
    if (event->type() != QEvent::FontChange)
        return;
    // Larger or smaller letters: the answer is written afresh in the new sizes.
    fitToFont();
    document()->clear();
    m_icons.clear();
    m_lines.clear();
    load();
}

DecodedView::~DecodedView()
{
    follow(nullptr, nullptr);
}

void DecodedView::follow(TZQuery* query, TField* field)
{
    if (m_query)
        m_query->removeListener(this);
    m_query = query;
    m_field = field;
    if (m_query)
        m_query->addListener(this);
    load();
}

void DecodedView::setRowLines(RowLines rowLines)
{
    m_rowLines = std::move(rowLines);
    load();
}

void DecodedView::queryOpenedOrClosed(TZQuery& query)
{
    // A row move closes the query and opens it again at once: one fill for both.
    if (!query.Active())
        return m_closedFill.start(0);
    load();
}

void DecodedView::load()
{
    m_closedFill.stop();
    std::vector<DecodedLine> lines;
    if (m_query && m_query->Active() && !m_query->IsEmpty()) {
        try {
            // The whole value, however large: the decoder keeps none of an echoed request.
            lines = decodedLines(m_field->IsNull() ? missingStatusAnswer() : decodeStatusAnswer(m_field->AsBytes()));
            if (m_rowLines)
                m_rowLines(lines);
        } catch (const std::bad_alloc&) {
            lines = {{0, QStringLiteral(u"A válasz túl nagy ahhoz, hogy a gép memóriájában elférjen.")}};
        } catch (const std::exception& e) {
            // Called while the query changes state: the view says what failed instead.
            lines = {{0, QString::fromLocal8Bit(e.what())}};
        }
    }
    showLines(std::move(lines));
}

// Written straight into the document: no markup to build and parse again on every move. The
// document, its formats and its icons stay from one answer to the next, and so do the lines that
// the answer starts and ends with as the last one did: answers share most of their lines, and the
// document lays out only the blocks that changed.
void DecodedView::showLines(std::vector<DecodedLine> lines)
{
    const size_t common = std::min(lines.size(), m_lines.size());
    size_t head = 0;
    while (head < common && lines[head] == m_lines[head])
        ++head;
    size_t tail = 0;
    while (tail < common - head && lines[lines.size() - 1 - tail] == m_lines[m_lines.size() - 1 - tail])
        ++tail;
    if (head == lines.size() && head == m_lines.size())
        return showFromStart();
    // Either side of the change keeps a block to write into.
    if (!lines.empty() && !m_lines.empty() && (head + tail == lines.size() || head + tail == m_lines.size())) {
        if (head > 0)
            --head;
        else
            --tail;
    }

    QTextDocument& doc = *document();
    QTextCursor cursor(doc.findBlockByNumber(int(head)));
    cursor.beginEditBlock();
    const QTextBlock last = doc.findBlockByNumber(int(std::max(head, m_lines.size() - tail) - (m_lines.empty() ? 0 : 1)));
    cursor.setPosition(last.position() + last.length() - 1, QTextCursor::KeepAnchor);
    cursor.removeSelectedText();
    if (lines.empty()) {
        cursor.setBlockFormat(m_plainBlock);
        cursor.setBlockCharFormat(m_plainFormat);
    }
    for (size_t i = head; i < lines.size() - tail; ++i) {
        const DecodedLine& line = lines[i];
        const QTextCharFormat& chars = line.outcome ? outcomeFormat(*line.outcome, line.title) : m_plainFormat;
        const QTextBlockFormat& block = line.title ? m_titleBlock : m_plainBlock;
        if (i == head) {
            cursor.setBlockFormat(block);
            cursor.setBlockCharFormat(chars);
        } else {
            cursor.insertBlock(block, chars);
        }
        if (line.indent)
            cursor.insertText(QString(line.indent * indentWidth, QChar::Nbsp), chars);
        if (line.outcome) {
            cursor.insertImage(iconFormat(*line.outcome, line.title, chars));
            cursor.insertText(QStringLiteral(" "), chars);
        }
        cursor.insertText(line.text, chars);
    }
    // The lines keep their glyphs from the layout that ends the edit: a paint would shape them again.
    for (QTextBlock block = doc.begin(); block.isValid(); block = block.next())
        block.layout()->setCacheEnabled(true);
    cursor.endEditBlock();
    m_plainText = plainText(lines);
    m_lines = std::move(lines);
    m_searched = PaneText::fromString(doc.toPlainText());
    m_find.restart();
    showFromStart();
}

// Each load starts at the beginning, as in the raw view. A cursor already there is left alone:
// moving it repaints its place a second time.
void DecodedView::showFromStart()
{
    if (textCursor().position() != 0 || textCursor().hasSelection())
        moveCursor(QTextCursor::Start);
    horizontalScrollBar()->setValue(0);
    verticalScrollBar()->setValue(0);
}

void DecodedView::select(qsizetype from, qsizetype to)
{
    QTextCursor cursor = textCursor();
    cursor.setPosition(int(from));
    cursor.setPosition(int(to), QTextCursor::KeepAnchor);
    setTextCursor(cursor);
    ensureCursorVisible();
}

TextPlace DecodedView::place() const
{
    const QTextCursor cursor = textCursor();
    return {cursor.anchor(), cursor.position(), verticalScrollBar()->value(), horizontalScrollBar()->value(),
            m_searched.digest()};
}

void DecodedView::restorePlace(const TextPlace& place)
{
    if (place.digest != m_searched.digest() || std::max(place.anchor, place.position) > m_searched.size())
        return;
    QTextCursor cursor = textCursor();
    cursor.setPosition(int(place.anchor));
    cursor.setPosition(int(place.position), QTextCursor::KeepAnchor);
    setTextCursor(cursor);
    verticalScrollBar()->setValue(place.top);
    horizontalScrollBar()->setValue(place.left);
}

// The matches as the document's extra selections, the current one in a colour of its own.
void DecodedView::markMatches()
{
    QList<ExtraSelection> marks;
    const std::vector<TextRange>& matches = m_find.matches();
    for (size_t i = 0; i < matches.size(); ++i) {
        ExtraSelection mark{textCursor(), {}};
        mark.cursor.setPosition(int(matches[i].from));
        mark.cursor.setPosition(int(matches[i].to), QTextCursor::KeepAnchor);
        mark.format.setBackground(TextFind::markBackground(int(i) == m_find.current()));
        mark.format.setForeground(TextFind::markText());
        marks << mark;
    }
    setExtraSelections(marks);
}

const QTextCharFormat& DecodedView::outcomeFormat(Outcome outcome, bool title) const
{
    return m_outcomeFormats[title][int(outcome)];
}

// The icon in the line's own format: its middle sits on the middle of the line's letters.
QTextImageFormat DecodedView::iconFormat(Outcome outcome, bool title, const QTextCharFormat& chars)
{
    const QString name = iconName(outcome, title);
    const int size = title ? m_titleIcon : m_lineIcon;
    if (!m_icons.contains(name)) {
        // Drawn at twice the size, so that the icon stays sharp on a high-density screen.
        document()->addResource(QTextDocument::ImageResource, QUrl(name), outcomeIcon(outcome, size * 2));
        m_icons.insert(name);
    }
    QTextImageFormat icon;
    icon.merge(chars);
    icon.setName(name);
    icon.setWidth(size);
    icon.setHeight(size);
    icon.setVerticalAlignment(QTextCharFormat::AlignMiddle);
    return icon;
}

QMimeData* DecodedView::createMimeDataFromSelection() const
{
    auto* data = new QMimeData;
    data->setText(copiedText(textCursor().selection().toPlainText()));
    return data;
}

void DecodedView::contextMenuEvent(QContextMenuEvent* event)
{
    QMenu menu(this);
    QAction* copy = menu.addAction(QStringLiteral(u"Másolás"), this, &QTextEdit::copy);
    copy->setShortcut(QKeySequence::Copy);
    copy->setEnabled(textCursor().hasSelection());
    menu.addAction(QStringLiteral(u"Az összes kijelölése"), this, &QTextEdit::selectAll)->setShortcut(QKeySequence::SelectAll);
    if (!actions().isEmpty()) {
        menu.addSeparator();
        menu.addActions(actions());
    }
    menu.exec(event->globalPos());
}

} // namespace nav
