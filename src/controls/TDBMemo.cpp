#include "controls/TDBMemo.h"

#include "controls/Metrics.h"
#include "db/Fields.h"

#include <new>

namespace {

// The view reads UTF-8 itself; another 8-bit encoding is converted whole.
bool localIsUtf8()
{
    static const bool utf8 = QString::fromLocal8Bit("\xC3\xA9") == QString(QChar(0xE9));
    return utf8;
}

} // namespace

TDBMemo::TDBMemo(QWidget* parent, LineBreaks, qsizetype capacity) : TextView(parent), m_capacity(capacity)
{
    setFont(metrics::cellFont());
    m_closedFill.setSingleShot(true);
    connect(&m_closedFill, &QTimer::timeout, this, [this] { load(); });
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

void TDBMemo::queryOpenedOrClosed(TZQuery& query)
{
    if (query.Active()) {
        load();
        return;
    }
    // The closed query's bytes are gone. A move closes the detail and opens it again at once:
    // the pane is filled once, with the new value, unless no open follows.
    releaseText();
    m_closedFill.start(0);
}

void TDBMemo::queryRowChanged(TZQuery&)
{
    load();
}

void TDBMemo::load()
{
    m_closedFill.stop();
    if (!m_source) {
        clear();
        return;
    }
    try {
        const TZQuery& query = m_source->DataSet();
        if (!query.Active() || query.IsEmpty() || m_field->IsNull()) {
            clear();
            return;
        }
        // The bytes stay the query's own while it is open; a close lets go of them first.
        const QByteArray bytes = m_field->AsBytesRef();
        if (bytes.size() > m_capacity)
            setPlainText(tooLargeText());
        else if (localIsUtf8())
            setUtf8(bytes);
        else
            setPlainText(QString::fromLocal8Bit(bytes));
    } catch (const std::bad_alloc&) {
        setPlainText(tooLargeText());
    } catch (const std::exception& e) {
        // Called while the query changes state: the pane says what failed instead.
        setPlainText(QString::fromLocal8Bit(e.what()));
    }
}
