#include "answers/AnswerReader.h"

#include "db/DbError.h"
#include "db/Fields.h"
#include "db/Queries.h"
#include "db/TZConnection.h"
#include "platform/Stop.h"

#include <QSet>
#include <algorithm>
#include <thread>

namespace answers {

namespace {

// The reader's session as the server's views and logs name it.
const char* const applicationName = "verolita-answers";

const char* const pageColumns = "SELECT nav.kod, nav.adoszam, nav.bizonylatszam, nav.letrejott_datum, nav.letrejott_ido, "
                                "nav.invoice_status, nav.inv_stat_response";
const char* const answersFrom = "  FROM tovra_2007_nav_szamla_kuldes nav";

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

} // namespace

// A read under way: its thread and what stops it.
struct AnswerReader::Run {
    quint64 id = 0;
    platform::StopSwitch stop;
    std::thread thread;
};

AnswerReader::AnswerReader(TZQuery& submissions) : m_submissions(submissions)
{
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

void AnswerReader::stop()
{
    if (!m_run)
        return;
    m_run->stop.raise();
    m_run->thread.join();
    m_run.reset();
}

void AnswerReader::start()
{
    static quint64 lastId = 0;
    stop();
    m_run = std::make_unique<Run>();
    Run& run = *m_run;
    run.id = ++lastId;
    const ConnectionProperties settings = m_submissions.Connection();
    const qint64 total = std::max(1, m_submissions.RecordCount());
    const quint64 id = run.id;
    platform::StopSwitch& stop = run.stop;
    emit noteChanged(QStringLiteral(u"Válaszok olvasása: 0%"));

    // Reports go to the window's thread; one for a reader that is gone by then is dropped.
    const auto report = [this, id](std::function<void()> call) {
        QMetaObject::invokeMethod(this, [this, id, call] {
            if (m_run && m_run->id == id)
                call();
        }, Qt::QueuedConnection);
    };
    run.thread = std::thread([settings, total, &stop, report, this] {
        const platform::StopSwitch::Watch watch(stop);
        std::shared_ptr<const nav::AnswerDigest> digest;
        QString failure;
        try {
            TZConnection connection("Valaszok");
            static_cast<ConnectionProperties&>(connection) = settings;
            connection.ApplicationName = applicationName;
            connection.Connect();
            // A kod that several rows share shows, in the pane, the first row the pane's own
            // statement returns: those are read through that statement.
            QSet<int> shared;
            const pg::Result repeats = connection.exec(std::string("SELECT nav.kod") + answersFrom
                                                       + " WHERE nav.kod IS NOT NULL GROUP BY nav.kod HAVING count(*) > 1");
            for (int row = 0, n = repeats ? PQntuples(repeats.get()) : 0; row < n; ++row)
                shared.insert(std::atoi(PQgetvalue(repeats.get(), row, 0)));
            StatusResponseQuery detail(connection);

            const std::string order = " ORDER BY nav.kod LIMIT " + std::to_string(pageRows);
            Page first(connection, "  WHERE nav.kod IS NOT NULL" + order);
            Page next(connection, "  WHERE nav.kod > :kod" + order);
            nav::AnswerDigestBuilder builder;
            qint64 read = 0;
            int shown = 0;
            int last = 0;
            for (Page* page = &first; page && !stop.raised();) {
                if (page == &next)
                    next.query.ParamByName("kod").setAsInteger(last);
                page->query.Open();
                const int rows = page->query.RecordCount();
                for (int row = 0; row < rows && !stop.raised(); ++row) {
                    const nav::SubmissionFacts facts = page->factsAt(row);
                    if (builder.has(facts.kod))
                        continue;
                    if (shared.contains(facts.kod)) {
                        detail.ZQuery2.Close();
                        detail.ZQuery2.ParamByName("kod").setAsInteger(facts.kod);
                        detail.ZQuery2.Open();
                        builder.add(facts, detail.ZQuery2.IsEmpty() ? nav::missingStatusAnswer()
                                                                    : answerOf(detail.ZQuery2inv_stat_response, 0));
                    } else {
                        builder.add(facts, answerOf(page->response, row));
                    }
                }
                if (rows > 0)
                    last = page->kod.integerAt(rows - 1);
                page->query.Close();
                page = rows == pageRows ? &next : nullptr;
                read += rows;
                const int percent = int(std::min<qint64>(99, read * 100 / total));
                if (percent != shown) {
                    shown = percent;
                    report([this, percent] { emit noteChanged(QStringLiteral(u"Válaszok olvasása: %1%").arg(percent)); });
                }
            }
            if (stop.raised())
                return;
            digest = std::make_shared<const nav::AnswerDigest>(builder.finish());
        } catch (const StopRequested&) {
            return; // the window is closing, or the list opened again: nothing to tell
        } catch (const std::exception& e) {
            failure = QString::fromLocal8Bit(e.what());
        }
        // The session has ended by now: the window's thread joins this one at once.
        report([this, digest, failure] { finished(digest, failure); });
    });
}

void AnswerReader::finished(std::shared_ptr<const nav::AnswerDigest> digest, const QString& failure)
{
    m_run->thread.join();
    m_run.reset();
    m_digest = std::move(digest);
    emit noteChanged(failure.isEmpty() ? QString()
                                       : QStringLiteral(u"A válaszok olvasása nem sikerült: %1").arg(failure));
    emit digestChanged();
}

} // namespace answers
