#include "DecodedView.h"

#include "Fields.h"
#include "Metrics.h"
#include "OutcomeLook.h"

#include <QContextMenuEvent>
#include <QMenu>
#include <QMimeData>
#include <QScrollBar>
#include <QTextDocumentFragment>
#include <QUrl>
#include <new>

namespace nav {

namespace {

QUrl iconUrl(Outcome outcome, bool title)
{
    return QUrl(QStringLiteral("outcome:%1-%2").arg(int(outcome)).arg(title ? "title" : "line"));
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
    setLineWrapMode(NoWrap);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setTabChangesFocus(true);
    setUndoRedoEnabled(false);
    m_closedFill.setSingleShot(true);
    connect(&m_closedFill, &QTimer::timeout, this, [this] { load(); });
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
        } catch (const std::bad_alloc&) {
            lines = {{0, QStringLiteral(u"A válasz túl nagy ahhoz, hogy a gép memóriájában elférjen.")}};
        } catch (const std::exception& e) {
            // Called while the query changes state: the view says what failed instead.
            lines = {{0, QString::fromLocal8Bit(e.what())}};
        }
    }
    show(lines);
}

void DecodedView::show(const std::vector<DecodedLine>& lines)
{
    const int lineIcon = QFontMetrics(font()).height() - 2;
    const int titleIcon = lineIcon * 3 / 2;
    QString html;
    for (const DecodedLine& line : lines) {
        QString body = QString(line.indent * indentWidth, QChar::Nbsp);
        QString style = QStringLiteral("margin:0;");
        if (line.outcome) {
            const int size = line.title ? titleIcon : lineIcon;
            const QUrl url = iconUrl(*line.outcome, line.title);
            // Drawn at twice the size, so that the icon stays sharp on a high-density screen.
            document()->addResource(QTextDocument::ImageResource, url, outcomeIcon(*line.outcome, size * 2));
            body += QStringLiteral("<img src=\"%1\" width=\"%2\" height=\"%2\" style=\"vertical-align:middle\"> ")
                        .arg(url.toString())
                        .arg(size);
            style += QStringLiteral("color:%1;font-weight:bold;").arg(outcomeColor(*line.outcome).name());
        }
        if (line.title)
            style += QStringLiteral("font-size:%1px;margin-bottom:4px;").arg(QFontInfo(font()).pixelSize() * 4 / 3);
        html += QStringLiteral("<p style=\"%1\">%2%3</p>").arg(style, body, line.text.toHtmlEscaped());
    }
    setHtml(html);
    m_plainText = plainText(lines);
    // Each load starts at the beginning, as in the raw view.
    moveCursor(QTextCursor::Start);
    horizontalScrollBar()->setValue(0);
    verticalScrollBar()->setValue(0);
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
