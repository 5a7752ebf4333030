#include "AnswerBenchmarks.h"

#include "answers/AnswerReader.h"
#include "Blocked.h"
#include "db/TZConnection.h"
#include "ExtrasWindow.h"
#include "Failures.h"
#include "HeapUsage.h"
#include "PeakMemory.h"
#include "TestCluster.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTemporaryDir>
#include <QTimer>
#include <QXmlStreamReader>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <stdexcept>
#include <vector>

namespace {

const char* const pageSelect = "SELECT nav.kod, nav.adoszam, nav.bizonylatszam, nav.letrejott_datum, nav.letrejott_ido, "
                               "nav.invoice_status, nav.query_timestamp, nav.inv_stat_response "
                               "FROM tovra_2007_nav_szamla_kuldes nav ";
const char* const pageOrder = " ORDER BY nav.kod LIMIT ";

pg::Result rawExec(PGconn* conn, const std::string& sql)
{
    pg::Result result(PQexec(conn, sql.c_str()));
    if (PQresultStatus(result.get()) != PGRES_TUPLES_OK)
        throw std::runtime_error(std::string("raw libpq: ") + PQerrorMessage(conn));
    return result;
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
            if (PQgetisnull(result, row, 7))
                continue;
            QXmlStreamReader reader(QByteArray::fromRawData(PQgetvalue(result, row, 7), PQgetlength(result, row, 7)));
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
// key or a paint would have waited for, at most. Each turn's time is also taken in the window
// thread's own processor time, which leaves out the waits for a core on a busy machine.
class TurnClock {
public:
    TurnClock()
    {
        m_timer.setTimerType(Qt::PreciseTimer);
        m_timer.setInterval(1);
        QObject::connect(&m_timer, &QTimer::timeout, [this] { turn(); });
    }
    // Times the turns while `work` runs, and the one that ends with it.
    template <class Work>
    void during(Work&& work)
    {
        m_wall.start();
        m_cpuStart = threadCpuMs();
        m_timer.start();
        work();
        m_timer.stop();
        turn();
    }
    std::vector<double> wallMs, cpuMs;

private:
    void turn()
    {
        const double cpu = threadCpuMs();
        wallMs.push_back(double(m_wall.nsecsElapsed()) / 1e6);
        cpuMs.push_back(cpu - m_cpuStart);
        m_wall.restart();
        m_cpuStart = cpu;
    }

    QTimer m_timer;
    QElapsedTimer m_wall;
    double m_cpuStart = 0;
};

// The turns while the answers are read, against the goals; then, as a report, against the
// turns of the same window, idle, for as long on the same machine.
void AnswerBenchmarks::turns(benchmark::State& state)
{
    ExtrasWindow& shown = window();
    for (auto _ : state) {
        TurnClock reading;
        QElapsedTimer readTime;
        readTime.start();
        reading.during([&] { shown.readAnswers(); });
        const int idleMs = int(readTime.elapsed());
        TurnClock idle;
        idle.during([&] {
            QEventLoop loop;
            QTimer::singleShot(idleMs, &loop, &QEventLoop::quit);
            loop.exec();
        });
        state.counters["turns"] = double(reading.wallMs.size());
        state.counters["p99_ms"] = quantile(reading.wallMs, 0.99);
        state.counters["raw_p99_ms"] = turnP99GoalMs;
        state.counters["max_ms"] = quantile(reading.wallMs, 1);
        state.counters["raw_max_ms"] = turnMaxGoalMs;
        state.counters["max_against_idle_ms"] = quantile(reading.wallMs, 1);
        state.counters["raw_max_against_idle_ms"] = quantile(idle.wallMs, 1);
        state.counters["p99_against_idle_ms"] = quantile(reading.wallMs, 0.99);
        state.counters["raw_p99_against_idle_ms"] = quantile(idle.wallMs, 0.99);
        state.counters["cpu_max_ms"] = quantile(reading.cpuMs, 1);
        state.counters["raw_cpu_max_ms"] = turnMaxGoalMs;
    }
}

// The heap a reader of its own leaves behind in its digest, once the reader is gone, against
// the bytes of the answers it read.
double AnswerBenchmarks::answerBytes() const
{
    pg::Conn conn(PQconnectdb(m_connectionString.c_str()));
    const pg::Result sum = rawExec(conn.get(), "SELECT sum(octet_length(inv_stat_response)) FROM tovra_2007_nav_szamla_kuldes");
    return std::atof(PQgetvalue(sum.get(), 0, 0));
}

void AnswerBenchmarks::digestMemory(benchmark::State& state)
{
    ExtrasWindow& shown = window();
    const double answerBytes = this->answerBytes();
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

// A second start over the same table, with the answers kept in a cache file by the first: the
// bytes of answers the reader receives against those of every answer; as reports, its time
// against the first start's, which reads them all and writes the file, and the file's size
// against the answers' bytes. Also as reports: when the first start's window has its digest,
// against the start's end with its file written; and the growth of the process's peak memory
// over each start, against the digest's own bytes, which the window keeps.
void AnswerBenchmarks::cachedStart(benchmark::State& state)
{
    ExtrasWindow& shown = window();
    const double answerBytes = this->answerBytes();
    QTemporaryDir folder;
    struct Start {
        answers::AnswerReader::Tally tally;
        double digestMs = 0; // to the digest in the window
        double endMs = 0;    // to the start's end, its file written
        double peak = 0;     // the peak's growth
        double digestBytes = 0;
    };
    const auto start = [&] {
        Start start;
        const bool peakKnown = resetPeakMemory();
        const long long before = statusBytes("VmRSS:");
        QElapsedTimer time;
        time.start();
        answers::AnswerReader reader(shown.form->ZQuery1, folder.path());
        QObject::connect(&reader, &answers::AnswerReader::digestChanged,
                         [&] { start.digestMs = double(time.nsecsElapsed()) / 1e6; });
        while (reader.reading())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        start.endMs = double(time.nsecsElapsed()) / 1e6;
        if (!reader.digest())
            throw std::runtime_error("the answers were not read");
        start.tally = reader.tally();
        start.peak = peakKnown ? double(statusBytes("VmHWM:") - before) : 0;
        start.digestBytes = double(reader.digest()->bytes() + reader.searchTexts()->bytes());
        return start;
    };
    for (auto _ : state) {
        QDir(folder.path()).removeRecursively();
        const Start first = start();
        const Start second = start();
        state.counters["received"] = double(second.tally.answerBytes);
        state.counters["raw_received"] = answerBytes;
        state.counters["start_ms"] = second.endMs;
        state.counters["raw_start_ms"] = first.endMs;
        const QFileInfoList files = QDir(folder.path()).entryInfoList(QDir::Files);
        state.counters["file"] = files.isEmpty() ? 0 : double(files.first().size());
        state.counters["raw_file"] = answerBytes;
        state.counters["from_cache"] = second.tally.fromCache;
        state.counters["from_server"] = second.tally.fromServer;
        state.counters["digest_ms"] = first.digestMs;
        state.counters["raw_digest_ms"] = first.endMs;
        state.counters["first_peak"] = first.peak;
        state.counters["raw_first_peak"] = first.digestBytes;
        state.counters["peak"] = second.peak;
        state.counters["raw_peak"] = second.digestBytes;
    }
}

// A keystroke in the find bar of the window with its answers read, from an empty text: every
// row's cells and answer searched, in steps from the event loop, until the list shows the rows
// found. Against the same keystroke searching the cells only.
void AnswerBenchmarks::findKeystroke(benchmark::State& state)
{
    ExtrasWindow& extras = window();
    QueryTableModel& model = extras.form->DBGrid1.tableModel();
    FilterFields fields = model.rowView().filterFields();
    if (!fields.inside)
        throw std::runtime_error("the list does not search the answers");
    bool inside = true;
    const auto searched = fields.inside;
    fields.inside = [&inside, searched](const std::string& needle) {
        return inside ? searched(needle) : std::function<bool(int)>();
    };
    model.setFilterFields(fields);
    FilterCriteria typed;
    typed.text = QStringLiteral("kiss");
    double longest = 0, longestCpu = 0;
    int found = 0;
    const auto keystroke = [&](bool answers) {
        inside = answers;
        model.startFilter({});
        const Blocked blocked = blockedWhile([&] { model.startFilter(typed); }, [&] { return !model.arranging(); });
        if (answers) {
            longest = std::max(longest, blocked.longestMs);
            longestCpu = std::max(longestCpu, blocked.longestCpuMs);
            found = model.rowView().insideOnly();
        }
        model.startFilter({});
        return blocked.cost;
    };
    m_turns.run(state, [&] { return keystroke(true); }, [&] { return keystroke(false); }).reportCpu(state);
    fields.inside = searched;
    model.setFilterFields(fields);
    state.counters["longest_block_ms"] = longest;
    state.counters["raw_longest_block_ms"] = blockLimitMs;
    state.counters["longest_block_cpu_ms"] = longestCpu;
    state.counters["raw_longest_block_cpu_ms"] = blockLimitMs;
    state.counters["found_in_answers"] = found;
}

// The end of an answers' read with the button "Bejelentetlen" down: the rows grouped by invoice
// again and the to-do list shown, as the window does it, through to its events handled; the
// longest the window went without a turn meanwhile, against the goal itself. As reports: the
// same with the find bar empty, where the other counts are made at once and the button's count
// follows; and the grouping in one go, as long as a window doing it at once would stay unanswering.
void AnswerBenchmarks::grouping(benchmark::State& state)
{
    ExtrasWindow& extras = window();
    QueryTableModel& model = extras.form->DBGrid1.tableModel();
    const auto unreported = model.rowView().filterFields().unreported;
    if (!unreported)
        throw std::runtime_error("the list has no button Bejelentetlen");
    FilterCriteria todo;
    todo.status = StatusGroup::Unreported;
    for (auto _ : state) {
        model.startFilter({});
        while (model.arranging())
            QCoreApplication::processEvents();
        QElapsedTimer oneGo;
        oneGo.start();
        const double oneGoCpu = threadCpuMs();
        {
            const std::shared_ptr<RowMarking> marking = unreported();
            while (!marking->step(1 << 30)) {
            }
        }
        const double oneGoMs = double(oneGo.nsecsElapsed()) / 1e6;
        const double oneGoCpuMs = threadCpuMs() - oneGoCpu;
        const auto readEnd = [&](const FilterCriteria& criteria) {
            return blockedWhile(
                [&] {
                    model.groupsChanged();
                    model.startFilter(criteria);
                },
                [&] { return !model.arranging(); });
        };
        const Blocked empty = readEnd({});
        const Blocked blocked = readEnd(todo);
        state.SetIterationTime(blocked.cost.wallMs / 1e3);
        state.counters["longest_block_ms"] = blocked.longestMs;
        state.counters["raw_longest_block_ms"] = blockLimitMs;
        state.counters["longest_block_cpu_ms"] = blocked.longestCpuMs;
        state.counters["raw_longest_block_cpu_ms"] = blockLimitMs;
        state.counters["empty_bar_longest_block_ms"] = empty.longestMs;
        state.counters["raw_empty_bar_longest_block_ms"] = blockLimitMs;
        state.counters["empty_bar_longest_block_cpu_ms"] = empty.longestCpuMs;
        state.counters["raw_empty_bar_longest_block_cpu_ms"] = blockLimitMs;
        state.counters["in_one_go_ms"] = oneGoMs;
        state.counters["raw_in_one_go_ms"] = blockLimitMs;
        state.counters["in_one_go_cpu_ms"] = oneGoCpuMs;
        state.counters["raw_in_one_go_cpu_ms"] = blockLimitMs;
        state.counters["listed"] = model.rowView().rowCount();
    }
    model.startFilter({});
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
    add("answers/cached_start", &AnswerBenchmarks::cachedStart)->Unit(benchmark::kMillisecond)->Iterations(1);
    add("answers/find_keystroke", &AnswerBenchmarks::findKeystroke)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);
    add("answers/grouping", &AnswerBenchmarks::grouping)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);
}
