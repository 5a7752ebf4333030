#include "TDBMemo.h"

#include "Fields.h"
#include "Metrics.h"

#include <QScrollBar>
#include <new>

namespace {

QString withLineBreaks(QByteArray bytes)
{
    bytes.replace("\r\n", "\n");
    bytes.replace('\r', '\n');
    return QString::fromLocal8Bit(bytes);
}

} // namespace

TDBMemo::TDBMemo(QWidget* parent, LineBreaks lineBreaks, qsizetype capacity)
    : QPlainTextEdit(parent), m_lineBreaks(lineBreaks), m_capacity(capacity)
{
    setFont(metrics::cellFont());
    setReadOnly(true);
    setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    setLineWrapMode(NoWrap);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setTabChangesFocus(true);
    setUndoRedoEnabled(false);
    setContextMenuPolicy(Qt::NoContextMenu);
}

TDBMemo::~TDBMemo()
{
    detach();
}

void TDBMemo::setDataSource(TDataSource* source, const std::string& dataField)
{
    detach();
    if (source) {
        m_field = &source->DataSet().FieldByName(dataField);
        m_source = source;
        m_source->link(this);
        m_source->DataSet().addListener(this);
    }
    load();
}

void TDBMemo::detach()
{
    if (!m_source)
        return;
    m_source->DataSet().removeListener(this);
    m_source->unlink(this);
    m_source = nullptr;
    m_field = nullptr;
}

void TDBMemo::dataSourceDestroyed()
{
    detach();
    clear();
}

void TDBMemo::queryOpenedOrClosed(TZQuery&)
{
    load();
}

void TDBMemo::queryRowChanged(TZQuery&)
{
    load();
}

QString TDBMemo::valueText() const
{
    const TZQuery& query = m_source->DataSet();
    if (!query.Active() || query.IsEmpty() || m_field->IsNull())
        return {};
    QByteArray bytes = m_field->AsBytes();
    if (bytes.size() > m_capacity)
        return tooLargeText();
    return m_lineBreaks == LineBreaks::Convert ? withLineBreaks(std::move(bytes)) : QString::fromLocal8Bit(bytes);
}

void TDBMemo::load()
{
    QString text;
    if (m_source) {
        try {
            text = valueText();
        } catch (const std::bad_alloc&) {
            text = tooLargeText();
        } catch (const std::exception& e) {
            // Called while the query changes state: the pane says what failed instead.
            text = QString::fromLocal8Bit(e.what());
        }
    }
    setPlainText(text);
    // Each load starts at the beginning of the text.
    moveCursor(QTextCursor::Start);
    horizontalScrollBar()->setValue(0);
    verticalScrollBar()->setValue(0);
}
