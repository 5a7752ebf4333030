#include "AnswerBenchmarks.h"

#include "answers/AnswerReader.h"
#include "db/TZConnection.h"
#include "ExtrasWindow.h"
#include "Failures.h"
#include "HeapUsage.h"
#include "TestCluster.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <QXmlStreamReader>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <stdexcept>
#include <vector>

namespace {

const char* const pageSelect = "SELECT nav.kod, nav.adoszam, nav.bizonylatszam, nav.letrejott_datum, nav.letrejott_ido, "
                               "nav.invoice_status, nav.inv_stat_response FROM tovra_2007_nav_szamla_kuldes nav ";
const char* const pageOrder = " ORDER BY nav.kod LIMIT ";

pg::Result rawExec(PGconn* conn, const std::string& sql)
{
    pg::Result result(PQexec(conn, sql.c_str()));
    if (PQresultStatus(result.get()) != PGRES_TUPLES_OK)
        throw std::runtime_error(std::string("raw libpq: ") + PQerrorMessage(conn));
    return result;
}

double quantile(std::vector<double> values, double q)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    return values[std::min(values.size() - 1, size_t(q * double(values.size())))];
}

} // namespace

AnswerBenchmarks::AnswerBenchmarks(const TestCluster& cluster) : m_cluster(cluster)
{
    TZConnection connection;
    cluster.configure(connection);
    m_connectionString = connection.connectionString();
}

AnswerBenchmarks::~AnswerBenchmarks() = default;

ExtrasWindow& AnswerBenchmarks::window()
{
    if (!m_window)
        m_window = std::make_unique<ExtrasWindow>(m_cluster);
    return *m_window;
}

// A session of its own, the reader's statements in its order: the server's bytea form, the
// kods that rows share, then the pages, each answer read through to its end.
void AnswerBenchmarks::rawRead() const
{
    pg::Conn conn(PQconnectdb(m_connectionString.c_str()));
    if (PQstatus(conn.get()) != CONNECTION_OK)
        throw std::runtime_error(std::string("raw libpq connect failed: ") + PQerrorMessage(conn.get()));
    rawExec(conn.get(), "select setting from pg_settings where name = 'bytea_output'");
    const pg::Result shared = rawExec(conn.get(), "SELECT nav.kod FROM tovra_2007_nav_szamla_kuldes nav "
                                                  "WHERE nav.kod IS NOT NULL GROUP BY nav.kod HAVING count(*) > 1");
    benchmark::DoNotOptimize(PQntuples(shared.get()));
    const int pageRows = answers::AnswerReader::pageRows;
    const std::string limit = pageOrder + std::to_string(pageRows);
    pg::Result prepared(PQprepare(conn.get(), "next", (std::string(pageSelect) + "WHERE nav.kod > $1" + limit).c_str(),
                                  1, nullptr));
    if (PQresultStatus(prepared.get()) != PGRES_COMMAND_OK)
        throw std::runtime_error(std::string("raw libpq prepare: ") + PQerrorMessage(conn.get()));

    pg::Result page = rawExec(conn.get(), std::string(pageSelect) + "WHERE nav.kod IS NOT NULL" + limit);
    for (;;) {
        const PGresult* result = page.get();
        const int rows = PQntuples(result);
        for (int row = 0; row < rows; ++row) {
            if (PQgetisnull(result, row, 6))
                continue;
            QXmlStreamReader reader(QByteArray::fromRawData(PQgetvalue(result, row, 6), PQgetlength(result, row, 6)));
            while (!reader.atEnd())
                reader.readNext();
            benchmark::DoNotOptimize(reader.hasError());
        }
        if (rows < pageRows)
            break;
        const std::string last = PQgetvalue(result, rows - 1, 0);
        const char* values[] = {last.c_str()};
        page.reset(PQexecPrepared(conn.get(), "next", 1, values, nullptr, nullptr, 0));
        if (PQresultStatus(page.get()) != PGRES_TUPLES_OK)
            throw std::runtime_error(std::string("raw libpq: ") + PQerrorMessage(conn.get()));
    }
}

void AnswerBenchmarks::read(benchmark::State& state)
{
    ExtrasWindow& shown = window();
    m_turns.run(state, [&] { shown.readAnswers(); }, [&] { rawRead(); });
}

// The window's event loop timed by a 1-ms timer: the time between two of its turns is what a
// key or a paint would have waited for, at most.
void AnswerBenchmarks::turns(benchmark::State& state)
{
    ExtrasWindow& shown = window();
    for (auto _ : state) {
        std::vector<double> turns;
        QElapsedTimer clock;
        QTimer timer;
        timer.setTimerType(Qt::PreciseTimer);
        timer.setInterval(1);
        QObject::connect(&timer, &QTimer::timeout, [&] {
            turns.push_back(double(clock.nsecsElapsed()) / 1e6);
            clock.restart();
        });
        clock.start();
        timer.start();
        shown.readAnswers();
        timer.stop();
        turns.push_back(double(clock.nsecsElapsed()) / 1e6);
        state.counters["turns"] = double(turns.size());
        state.counters["p99_ms"] = quantile(turns, 0.99);
        state.counters["raw_p99_ms"] = turnP99GoalMs;
        state.counters["max_ms"] = quantile(turns, 1);
        state.counters["raw_max_ms"] = turnMaxGoalMs;
    }
}

// The heap a reader of its own leaves behind in its digest, once the reader is gone, against
// the bytes of the answers it read.
void AnswerBenchmarks::digestMemory(benchmark::State& state)
{
    ExtrasWindow& shown = window();
    pg::Conn conn(PQconnectdb(m_connectionString.c_str()));
    const pg::Result sum = rawExec(conn.get(), "SELECT sum(octet_length(inv_stat_response)) FROM tovra_2007_nav_szamla_kuldes");
    const double answerBytes = std::atof(PQgetvalue(sum.get(), 0, 0));
    for (auto _ : state) {
        const long long before = heapInUse();
        std::shared_ptr<const nav::AnswerDigest> digest;
        {
            answers::AnswerReader reader(shown.form->ZQuery1);
            QEventLoop loop;
            QObject::connect(&reader, &answers::AnswerReader::digestChanged, &loop, &QEventLoop::quit);
            if (reader.reading())
                loop.exec();
            digest = reader.digest();
        }
        const long long held = heapInUse() - before;
        if (!digest)
            throw std::runtime_error("the answers were not read");
        state.counters["held"] = double(held);
        state.counters["raw_held"] = answerBytes;
        state.counters["counted"] = double(digest->bytes());
        state.counters["answers"] = digest->answerCount();
    }
}

void AnswerBenchmarks::registerAll()
{
    auto add = [this](const char* name, void (AnswerBenchmarks::*run)(benchmark::State&)) {
        return benchmark::RegisterBenchmark(name, [this, run](benchmark::State& state) {
            guarded(state, [&] { (this->*run)(state); });
        });
    };
    add("answers/read", &AnswerBenchmarks::read)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);
    add("answers/window_turns", &AnswerBenchmarks::turns)->Unit(benchmark::kMillisecond)->Iterations(1);
    add("answers/digest_memory", &AnswerBenchmarks::digestMemory)->Unit(benchmark::kMillisecond)->Iterations(1);
}
