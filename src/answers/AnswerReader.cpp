#include "answers/AnswerReader.h"

#include "answers/AnswerSearch.h"
#include "cache/AnswerCache.h"
#include "db/DbError.h"
#include "db/Fields.h"
#include "db/Queries.h"
#include "db/TZConnection.h"
#include "platform/Stop.h"

#include <QDir>
#include <QElapsedTimer>
#include <algorithm>
#include <cstdio>
#include <optional>

namespace answers {

namespace {

// The reader's session as the server's views and logs name it.
const char* const applicationName = "verolita-answers";

const char* const pageColumns = "SELECT nav.kod, nav.adoszam, nav.bizonylatszam, nav.letrejott_datum, nav.letrejott_ido, "
                                "nav.invoice_status, nav.query_timestamp, nav.inv_stat_response";
const char* const answersFrom = "  FROM tovra_2007_nav_szamla_kuldes nav";

// What a row was when its answer was read: its query_timestamp and invoice_status as the
// server gives them, NULL told apart from any text.
QByteArray rowKey(const PGresult* result, int row, int timestampColumn, int statusColumn)
{
    QByteArray key;
    for (const int column : {timestampColumn, statusColumn}) {
        if (PQgetisnull(result, row, column)) {
            key += '-';
        } else {
            const int length = PQgetlength(result, row, column);
            key += QByteArray::number(length) + ':' + QByteArray(PQgetvalue(result, row, column), length);
        }
    }
    return key;
}

// A row of the list with a kod, and what it is now.
struct ListRow {
    int kod;
    QByteArray key;
};

// Each row's kod as the pane reads it, NULL as 0. Made in the window's thread, as the next
// is, while the list's rows are sure to stay.
std::vector<int> rowKods(const TZQuery& list)
{
    const TField& kod = list.FieldByName("kod");
    std::vector<int> kods(size_t(list.RecordCount()));
    for (size_t row = 0; row < kods.size(); ++row)
        kods[row] = kod.integerAt(int(row));
    return kods;
}

std::vector<ListRow> listRows(const TZQuery& list)
{
    std::vector<ListRow> rows;
    const PGresult* result = list.result();
    const int kod = PQfnumber(result, "kod");
    const int timestamp = PQfnumber(result, "query_timestamp");
    const int status = PQfnumber(result, "invoice_status");
    if (kod < 0 || timestamp < 0 || status < 0)
        return rows;
    rows.reserve(size_t(PQntuples(result)));
    for (int row = 0, n = PQntuples(result); row < n; ++row) {
        if (!PQgetisnull(result, row, kod))
            rows.push_back({std::atoi(PQgetvalue(result, row, kod)), rowKey(result, row, timestamp, status)});
    }
    return rows;
}

// One page of the answers table in the order of kod, with the columns an outcome depends on.
// Its text columns are read whole, however long they are declared.
struct Page {
    Page(TZConnection& connection, const std::string& where)
        : query(connection, "Valaszok", {pageColumns, answersFrom, where}), kod(query, "kod"),
          adoszam(query, "adoszam", {1 << 20}), bizonylatszam(query, "bizonylatszam", {1 << 20}),
          date(query, "letrejott_datum"), time(query, "letrejott_ido"), status(query, "invoice_status", {1 << 20}),
          response(query, "inv_stat_response")
    {
    }

    static QString textOf(const TField& field, int row)
    {
        const std::string_view text = field.textAt(row);
        return field.isNullAt(row) ? QString() : QString::fromUtf8(text.data(), qsizetype(text.size()));
    }
    nav::SubmissionFacts factsAt(int row) const
    {
        nav::SubmissionFacts facts;
        facts.kod = kod.integerAt(row);
        facts.adoszam = textOf(adoszam, row);
        facts.bizonylatszam = textOf(bizonylatszam, row);
        if (!date.isNullAt(row))
            facts.date = date.dateAt(row);
        if (!time.isNullAt(row))
            facts.time = time.timeAt(row);
        facts.invoiceStatus = textOf(status, row);
        return facts;
    }
    QByteArray keyAt(int row) const
    {
        const PGresult* result = query.result();
        return rowKey(result, row, PQfnumber(result, "query_timestamp"), PQfnumber(result, "invoice_status"));
    }

    TZQuery query;
    TIntegerField kod;
    TStringField adoszam;
    TStringField bizonylatszam;
    TDateField date;
    TTimeField time;
    TStringField status;
    TBlobField response;
};

nav::StatusAnswer answerOf(const TField& field, int row)
{
    return field.isNullAt(row) ? nav::missingStatusAnswer() : nav::decodeStatusAnswer(field.bytesRefAt(row));
}

qint64 bytesOf(const TField& field, int row) { return field.isNullAt(row) ? 0 : field.bytesRefAt(row).size(); }

} // namespace

AnswerReader::AnswerReader(TZQuery& submissions, QString cacheFolder)
    : m_submissions(submissions), m_cacheFolder(std::move(cacheFolder)),
      m_read(QStringLiteral(u"Válaszok olvasása: %1%"), QStringLiteral(u"A válaszok olvasása nem sikerült: %1"))
{
    connect(&m_read, &BackgroundRead::noteChanged, this, &AnswerReader::noteChanged);
    connect(&m_read, &BackgroundRead::ended, this, [this](bool succeeded) {
        if (!succeeded) {
            m_digest.reset();
            m_rowAnswers.reset();
            m_texts.reset();
        }
        emit digestChanged();
    });
    m_submissions.addListener(this);
    if (m_submissions.Active())
        start();
}

AnswerReader::~AnswerReader()
{
    m_submissions.removeListener(this);
    stop();
}

void AnswerReader::queryOpenedOrClosed(TZQuery& query)
{
    if (query.Active())
        start();
}

QString AnswerReader::cacheFile() const
{
    if (m_cacheFolder.isEmpty())
        return {};
    const ConnectionProperties& settings = m_submissions.Connection();
    return QDir(m_cacheFolder).filePath(cache::answerCacheFileName(settings.HostName, settings.Port, settings.Database));
}

void AnswerReader::stop() { m_read.stop(); }

void AnswerReader::start()
{
    const qint64 total = m_submissions.RecordCount();
    const QString cacheFile = this->cacheFile();
    std::vector<int> kods = rowKods(m_submissions);
    std::vector<ListRow> listed = cacheFile.isEmpty() ? std::vector<ListRow>() : listRows(m_submissions);
    m_read.start(m_submissions.Connection(), "Valaszok", applicationName,
                 [total, cacheFile, kods = std::move(kods), rows = std::move(listed), keeping = m_keeping,
                  this](BackgroundRead::Session& session) mutable {
        cache::StoredAnswers stored = cacheFile.isEmpty() ? cache::StoredAnswers() : cache::readAnswerCache(cacheFile);
        TZConnection& connection = session.connection;
        const platform::StopSwitch& stop = session.stop;
        Tally tally;
        // A kod that several rows share shows, in the pane, the first row the pane's own
        // statement returns: those are read through that statement, every time.
        QSet<int> shared = sharedKods(connection, answersFrom, "nav.kod");
        std::stable_sort(rows.begin(), rows.end(), [](const ListRow& a, const ListRow& b) { return a.kod < b.kod; });
        for (size_t i = 1; i < rows.size(); ++i) {
            if (rows[i].kod == rows[i - 1].kod)
                shared.insert(rows[i].kod);
        }
        StatusResponseQuery detail(connection);

        nav::AnswerDigestBuilder builder;
        // The next file is written as its entries come, beside the old one.
        std::optional<cache::AnswerCacheWriter> kept;
        if (!cacheFile.isEmpty())
            kept.emplace(cacheFile);
        qint64 done = 0;
        const auto progress = [&](qint64 rows) {
            done += rows;
            session.progress(done, total);
        };
        int last = 0; // the last kod of the last page
        // Opens the page and takes its answers; returns its rows.
        const auto take = [&](Page& page) {
            page.query.Open();
            const int rows = page.query.RecordCount();
            for (int row = 0; row < rows && !stop.raised(); ++row) {
                tally.answerBytes += bytesOf(page.response, row);
                const nav::SubmissionFacts facts = page.factsAt(row);
                if (builder.has(facts.kod))
                    continue;
                ++tally.fromServer;
                if (shared.contains(facts.kod)) {
                    detail.ZQuery2.Close();
                    detail.ZQuery2.ParamByName("kod").setAsInteger(facts.kod);
                    detail.ZQuery2.Open();
                    const bool none = detail.ZQuery2.IsEmpty();
                    tally.answerBytes += none ? 0 : bytesOf(detail.ZQuery2inv_stat_response, 0);
                    builder.add(facts, none ? nav::missingStatusAnswer() : answerOf(detail.ZQuery2inv_stat_response, 0));
                    continue;
                }
                const nav::StatusAnswer answer = answerOf(page.response, row);
                builder.add(facts, answer);
                if (kept)
                    kept->add(page.keyAt(row), facts, answer);
            }
            if (rows > 0)
                last = page.kod.integerAt(rows - 1);
            page.query.Close();
            return rows;
        };

        const std::string order = " ORDER BY nav.kod";
        const std::string limit = order + " LIMIT " + std::to_string(pageRows);
        if (stored.size() == 0) {
            // Every answer, page after page.
            Page first(connection, "  WHERE nav.kod IS NOT NULL" + limit);
            Page next(connection, "  WHERE nav.kod > :kod" + limit);
            for (Page* page = &first; page && !stop.raised();) {
                if (page == &next)
                    next.query.ParamByName("kod").setAsInteger(last);
                const int rows = take(*page);
                page = rows == pageRows ? &next : nullptr;
                progress(rows);
            }
        } else {
            // The list's rows that the cache holds as they are now come from it; the
            // others are read by their kods, a page of them at a time.
            std::vector<int> wanted;
            for (size_t i = 0; i < rows.size() && !stop.raised(); ++i) {
                const ListRow& row = rows[i];
                if (i > 0 && rows[i - 1].kod == row.kod)
                    continue;
                const std::optional<cache::CachedAnswer> entry
                    = shared.contains(row.kod) ? std::nullopt : stored.find(row.kod, row.key);
                if (!entry) {
                    wanted.push_back(row.kod);
                    continue;
                }
                builder.add(entry->facts, entry->answer);
                kept->add(row.key, entry->facts, entry->answer);
                ++tally.fromCache;
            }
            // Its entries are in the next file by now: the old one's memory goes before the
            // rest is read.
            stored = cache::StoredAnswers();
            progress(tally.fromCache);
            Page chosen(connection, "  WHERE nav.kod = ANY(CAST(:kods AS integer[]))" + order);
            for (size_t from = 0; from < wanted.size() && !stop.raised(); from += pageRows) {
                const auto begin = wanted.begin() + std::ptrdiff_t(from);
                chosen.query.ParamByName("kods").setAsIntegers(
                    std::vector<int>(begin, begin + std::ptrdiff_t(std::min<size_t>(pageRows, wanted.size() - from))));
                take(chosen);
                progress(std::min<qint64>(pageRows, qint64(wanted.size() - from)));
            }
        }
        if (stop.raised())
            return std::function<void()>();
        auto digest = std::make_shared<const nav::AnswerDigest>(builder.finish());
        auto texts = foldTexts(*digest);
        auto answers = std::make_shared<const RowAnswers>(digest, kods);
        connection.Disconnect();
        session.handOver([this, digest, answers, texts, tally] {
            m_digest = digest;
            m_rowAnswers = answers;
            m_texts = texts;
            m_tally = tally;
        });
        if (!kept)
            return std::function<void()>();
        // A stop lets the file's writing go on for a while, so that a window closed soon after a
        // long read keeps what it read, and still ends in time.
        QElapsedTimer sinceStop;
        const std::function<bool()> stopped = [&] {
            if (stop.raised() && !sinceStop.isValid())
                sinceStop.start();
            return sinceStop.isValid() && sinceStop.elapsed() >= keeping.afterStopMs;
        };
        if (keeping.beforeFile)
            keeping.beforeFile(stopped);
        QString error;
        if (!kept->commit(error, stopped) && !error.isEmpty())
            std::fprintf(stderr, "%s\n", qPrintable(QStringLiteral(u"A válaszok gyorsítótára nem menthető (%1): %2")
                                                        .arg(QDir::toNativeSeparators(cacheFile), error)));
        return std::function<void()>();
    });
}

} // namespace answers
