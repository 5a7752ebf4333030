/*
 * Times the opening of one query, alone and followed by a read of its first rows through the
 * fields, the model or the painted grid, against raw libpq running the same statement. The
 * constructor connects both sessions and takes the statement text, and registerAll() pairs a raw
 * closure with a measured one for each benchmark. They all share ZQuery1, so each run ends by
 * closing it and detaching whatever its set-up attached; otherwise the next would also pay for
 * that layer.
 */
#include "OpenBenchmarks.h"

#include "HeapUsage.h"
#include "TestCluster.h"

#include <QCoreApplication>
#include <QHeaderView>
#include <QPixmap>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <stdexcept>
#include <vector>

namespace {

benchmark::Counter bytes(long long value)
{
    return benchmark::Counter(double(value), benchmark::Counter::kDefaults, benchmark::Counter::OneK::kIs1024);
}

// Heap bytes still held when `open` has returned.
template <class Open>
long long heldBy(Open&& open)
{
    // Only the difference counts, so what `open` allocates and frees again cancels out. Its result
    // must be kept outside the callable, or it is gone before the second reading.
    const long long before = heapInUse();
    open();
    return heapInUse() - before;
}

// What the window would show of the first rows: each field's display text.
void readScreen(const TZQuery& query, const DisplayFormats& formats)
{
    const int rows = std::min(OpenBenchmarks::screenRows, query.RecordCount());
    for (int row = 0; row < rows; ++row) {
        for (const TField* field : query.Fields()) {
            QString text = cellText(*field, row, formats);
            benchmark::DoNotOptimize(text);
        }
    }
}

void readScreen(const QueryTableModel& model)
{
    const int rows = std::min(OpenBenchmarks::screenRows, model.rowCount());
    for (int row = 0; row < rows; ++row) {
        for (int column = 0; column < model.columnCount(); ++column) {
            QVariant value = model.data(model.index(row, column));
            benchmark::DoNotOptimize(value);
        }
    }
}

// The same cells straight from libpq, found by the fields' column names.
void readScreen(const PGresult* result, const TZQuery& query)
{
    std::vector<int> columns;
    // Looked up once per column, outside the row loop. A name the result lacks gives -1, which
    // PQgetisnull reports as null, so its cells read as nullptr.
    for (const TField* field : query.Fields())
        columns.push_back(PQfnumber(result, field->FieldName().c_str()));
    const int rows = std::min(OpenBenchmarks::screenRows, PQntuples(result));
    for (int row = 0; row < rows; ++row) {
        for (int column : columns) {
            const char* value = PQgetisnull(result, row, column) ? nullptr : PQgetvalue(result, row, column);
            benchmark::DoNotOptimize(value);
        }
    }
}

} // namespace

// m_check is built from m_clock and m_logFolder, so both must stay declared before it.
OpenBenchmarks::OpenBenchmarks(const TestCluster& cluster)
    : m_check(m_clock, ConnectionLog(m_logFolder.path(), QStringLiteral("bench.log")))
{
    cluster.configure(m_connection);
    m_connection.Connect();
    m_raw.reset(PQconnectdb(m_connection.connectionString().c_str()));
    // PQconnectdb returns a handle even when connecting fails, so the status decides, and the
    // handle still supplies the message.
    if (PQstatus(m_raw.get()) != CONNECTION_OK)
        throw std::runtime_error(std::string("raw libpq connect failed: ") + PQerrorMessage(m_raw.get()));
    m_statement = m_queries.ZQuery1.statementText();
    // Room for the header and 40 rows: a 24 pixel header and 30 pixel rows give 24 + 40 * 30 =
    // 1224.
    m_grid.resize(640, m_grid.horizontalHeader()->height()
                           + m_grid.verticalHeader()->defaultSectionSize() * screenRows);
}

pg::Result OpenBenchmarks::rawOpen()
{
    // PQexec returns with all rows already in memory. A result without rows still has the status
    // PGRES_TUPLES_OK.
    pg::Result result(PQexec(m_raw.get(), m_statement.c_str()));
    if (PQresultStatus(result.get()) != PGRES_TUPLES_OK)
        throw std::runtime_error(std::string("raw libpq: ") + PQerrorMessage(m_raw.get()));
    return result;
}

void OpenBenchmarks::reportHeld(benchmark::State& state, const std::string& name)
{
    TZQuery& query = m_queries.ZQuery1;
    // The library may call a benchmark several times while it settles the iteration count; later
    // calls report the stored figures.
    if (!m_held.count(name)) {
        Held held;
        pg::Result result;
        held.raw = heldBy([&] { result = rawOpen(); });
        result.reset();
        held.measured = heldBy([&] { query.Open(); });
        query.Close();
        // Stored only once both opens have succeeded, so a throw leaves no half-filled entry
        // behind.
        m_held[name] = held;
    }
    state.counters["raw_held"] = bytes(m_held[name].raw);
    state.counters["held"] = bytes(m_held[name].measured);
}

void OpenBenchmarks::registerAll()
{
    const std::function<void()> rawOpenOnly = [this] {
        pg::Result result = rawOpen();
        benchmark::DoNotOptimize(PQntuples(result.get()));
    };
    const std::function<void()> rawScreen = [this, &query = m_queries.ZQuery1] {
        pg::Result result = rawOpen();
        // The query lends only its field names here; the values come from the raw result.
        readScreen(result.get(), query);
    };
    const std::function<void()> open = [&query = m_queries.ZQuery1] {
        query.Open();
        benchmark::DoNotOptimize(query.RecordCount());
        query.Close();
    };
    const std::function<void()> fieldsScreen = [this, &query = m_queries.ZQuery1] {
        query.Open();
        readScreen(query, m_formats);
        query.Close();
    };
    const std::function<void()> modelScreen = [this, &query = m_queries.ZQuery1] {
        query.Open();
        readScreen(m_model);
        query.Close();
    };
    // The list as the window shows it: whatever it does after the open, then one paint.
    const std::function<void()> gridScreen = [this, &query = m_queries.ZQuery1] {
        query.Open();
        // Lets the grid handle events the open has queued before it is painted, so their cost
        // falls within the measured time.
        QCoreApplication::processEvents();
        QPixmap shown = m_grid.grab();
        benchmark::DoNotOptimize(shown);
        query.Close();
        QCoreApplication::processEvents();
        m_boxes.throwIfShown();
    };

    // `weigh`: the heap held after the open too, against the raw result's.
    auto add = [this](const char* name, std::function<void()> raw, std::function<void()> measured,
                      std::function<void()> setUp, std::function<void()> tearDown, bool weigh = false) {
        // Copies the closures, because they run after registerAll() has returned.
        benchmark::RegisterBenchmark(name, [=](benchmark::State& state) {
            setUp();
            guarded(state, [&] {
                if (weigh)
                    reportHeld(state, name);
                m_turns.run(state, measured, raw);
            });
            m_queries.ZQuery1.Close(); // after a failure too: the next benchmark must really open it
            tearDown();
        })->Unit(benchmark::kMillisecond)->UseManualTime();
    };
    const auto nothing = [] {};

    add("open/ZQuery1", rawOpenOnly, open, nothing, nothing, true);
    // Both this and the plain open are paired with the same raw side, so the two differ only by
    // the check.
    add("open/ZQuery1+check", rawOpenOnly, open, [this] { m_connection.setConnectionCheck(&m_check); },
        [this] { m_connection.setConnectionCheck(nullptr); });
    add("screen/ZQuery1_fields", rawScreen, fieldsScreen, nothing, nothing);
    add("screen/QueryTableModel", rawScreen, modelScreen, [this] { m_model.setQuery(&m_queries.ZQuery1); },
        [this] { m_model.setQuery(nullptr); });
    add("screen/TDBGrid", rawScreen, gridScreen,
        [this] {
            m_grid.setDataSource(&m_source);
            m_grid.show();
        },
        [this] {
            m_grid.hide();
            m_grid.setDataSource(nullptr);
        });
}
