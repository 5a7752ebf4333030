/*
 * Pages through the error log in the background and keeps each kod's folded text, from which
 * matcher() builds row tests. Opening the list's query starts a read, through the listener or, if
 * it is open already, from the constructor. The read fills a Texts object of its own, and only a
 * finished one replaces m_texts, on this object's thread, before textsChanged() is emitted.
 */
#include "answers/ErrorTextReader.h"

#include "db/Fields.h"
#include "db/Queries.h"
#include "db/TZConnection.h"
#include "platform/Stop.h"

namespace answers {

namespace {

// The reader's session as the server's views and logs name it.
const char* const applicationName = "verolita-errors";
const char* const errorsFrom = "  FROM tovra_2007_nav_hiba nav";

// One page of the error log in the order of kod. The text is cut where the pane's own field cuts it.
struct Page {
    Page(TZConnection& connection, const std::string& where)
        : query(connection, "Hibak", {"SELECT nav.kod, nav.hiba", errorsFrom, where}), kod(query, "kod"),
          text(query, "hiba", {ErrorTextQuery::textSize})
    {
    }
    // Declared first, since the two fields are constructed from it.
    TZQuery query;
    TIntegerField kod;
    TStringField text;
};

} // namespace

ErrorTextReader::ErrorTextReader(TZQuery& errorLog)
    : m_errorLog(errorLog), m_kod(errorLog.FieldByName("kod")),
      m_read(QStringLiteral(u"Hibaszövegek olvasása: %1%"), QStringLiteral(u"A hibaszövegek olvasása nem sikerült: %1"))
{
    connect(&m_read, &BackgroundRead::noteChanged, this, &ErrorTextReader::noteChanged);
    connect(&m_read, &BackgroundRead::ended, this, [this](bool succeeded) {
        // After a failure there are no texts, so matcher() gives no test rather than one on the
        // previous read's texts.
        if (!succeeded)
            m_texts.reset();
        emit textsChanged();
    });
    m_errorLog.addListener(this);
    // A query that is open already sends no opening event for this read to wait for.
    if (m_errorLog.Active())
        start();
}

ErrorTextReader::~ErrorTextReader()
{
    // Unregistered before the stop, so that an opening cannot start another read on an object
    // being destroyed.
    m_errorLog.removeListener(this);
    stop();
}

void ErrorTextReader::queryOpenedOrClosed(TZQuery& query)
{
    if (query.Active())
        start();
}

void ErrorTextReader::start()
{
    // Counted here, before the thread starts, so that the thread does not touch the window's
    // query.
    const qint64 total = m_errorLog.RecordCount();
    m_read.start(m_errorLog.Connection(), "Hibak", applicationName, [total, this](BackgroundRead::Session& session) {
        TZConnection& connection = session.connection;
        // A kod that several rows share shows, in the pane, the first row the pane's own
        // statement returns: those are read through that statement.
        const QSet<int> shared = sharedKods(connection, errorsFrom, "nav.kod");
        ErrorTextQuery detail(connection);
        const TextFold fold;
        auto texts = std::make_shared<Texts>();
        const auto add = [&](int kod, const TField& text, int row) {
            // A NULL text is stored as an empty one, so its kod still has an entry.
            texts->byKod.insert(kod, text.isNullAt(row) ? texts->folded.add({}, fold)
                                                        : texts->folded.addBytes(text.textAt(row), fold));
        };

        // Each page continues after the last kod of the one before, without an offset. 2500 rows
        // come as 1000, 1000 and 500, and the short page ends the loop; with exactly 2000, a
        // third, empty page does.
        const std::string order = " ORDER BY nav.kod LIMIT " + std::to_string(pageRows);
        Page first(connection, "  WHERE nav.kod IS NOT NULL" + order);
        Page next(connection, "  WHERE nav.kod > :kod" + order);
        qint64 read = 0;
        for (Page* page = &first; page && !session.stop.raised();) {
            page->query.Open();
            const int rows = page->query.RecordCount();
            for (int row = 0; row < rows; ++row) {
                const int kod = page->kod.integerAt(row);
                // Further rows of a shared kod are skipped once its text is in. Those cut off by a
                // page's end are passed over by `nav.kod > :kod`, which loses nothing, as the text
                // came from the detail statement.
                if (texts->byKod.contains(kod))
                    continue;
                if (!shared.contains(kod)) {
                    add(kod, page->text, row);
                    continue;
                }
                detail.ZQuery4.Close();
                detail.ZQuery4.ParamByName("kod").setAsInteger(kod);
                detail.ZQuery4.Open();
                if (!detail.ZQuery4.IsEmpty())
                    add(kod, detail.ZQuery4hiba, 0);
            }
            // An empty page has no last row to go on from. The kod is taken before the page is
            // closed, and serves the next opening even when this page is `next` itself.
            if (rows > 0)
                next.query.ParamByName("kod").setAsInteger(page->kod.integerAt(rows - 1));
            page->query.Close();
            page = rows == pageRows ? &next : nullptr;
            read += rows;
            session.progress(read, total);
        }
        // A partly read set is dropped, never published.
        if (session.stop.raised())
            return std::function<void()>();
        texts->folded.shrink();
        // Tests handed out earlier keep the old texts through their own shared pointer.
        return std::function<void()>([this, texts] { m_texts = texts; });
    });
}

std::function<bool(int row)> ErrorTextReader::matcher(const std::string& needle) const
{
    if (!m_texts)
        return {};
    auto search = std::make_shared<FoldedTexts::Search>(m_texts->folded, needle);
    // `this` is captured for m_kod, so the test must not outlive the reader.
    return [this, texts = m_texts, search](int row) {
        // The pane reads a NULL kod as 0, and so does its text here.
        const auto it = texts->byKod.constFind(m_kod.integerAt(row));
        // A kod without an entry simply does not match.
        return it != texts->byKod.cend() && search->holds(*it);
    };
}

} // namespace answers
