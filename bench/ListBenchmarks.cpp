/*
 * Times work on the submissions list against the same rows read through bare libpq. The
 * constructor opens the list's query, runs its statement again on a second connection, and sets up
 * a view and a shown table over the list. registerAll only hands closures to the benchmark
 * library; they run later and share these members, so those that filter or sort undo it before the
 * next one starts. Direct calls go through add, work that finishes in the event loop through
 * addBlocked.
 */
#include "ListBenchmarks.h"

#include "Blocked.h"
#include "HeapUsage.h"
#include "RawRows.h"
#include "rows/CsvExport.h"
#include "TestCluster.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <numeric>
#include <stdexcept>

namespace {

// What the user types: a client's name, found in about one row in twelve.
const char* const typed = "kiss";

FilterCriteria textFilter(const char* text)
{
    FilterCriteria criteria;
    criteria.text = QString::fromUtf8(text);
    return criteria;
}


} // namespace

ListBenchmarks::ListBenchmarks(const TestCluster& cluster)
{
    cluster.configure(m_connection);
    m_connection.Connect();
    m_queries.ZQuery1.Open();
    m_raw.reset(PQconnectdb(m_connection.connectionString().c_str()));
    if (PQstatus(m_raw.get()) != CONNECTION_OK)
        throw std::runtime_error(std::string("raw libpq connect failed: ") + PQerrorMessage(m_raw.get()));
    m_rawResult.reset(PQexec(m_raw.get(), m_queries.ZQuery1.statementText().c_str()));
    if (PQresultStatus(m_rawResult.get()) != PGRES_TUPLES_OK)
        throw std::runtime_error(std::string("raw libpq: ") + PQerrorMessage(m_raw.get()));
    // Columns are found by name, so the raw side reads the fields in the list's order even if the
    // result orders them otherwise; m_columns simply becomes 0, 1, 2 and so on.
    for (const TField* field : m_queries.ZQuery1.Fields()) {
        m_rawColumns.push_back(PQfnumber(m_rawResult.get(), field->FieldName().c_str()));
        m_columns.push_back(int(m_columns.size()));
    }
    m_view.setQuery(&m_queries.ZQuery1, {&m_queries.ZQuery1invoice_status, &m_queries.ZQuery1letrejott_datum});
    m_model.setQuery(&m_queries.ZQuery1);
    m_model.setFilterFields({&m_queries.ZQuery1invoice_status, &m_queries.ZQuery1letrejott_datum});
    m_table.setModel(&m_model);
    m_table.resize(1000, 700);
    m_table.show();
    QCoreApplication::processEvents();
}

void ListBenchmarks::registerAll()
{
    const PGresult* result = m_rawResult.get();
    const int rows = PQntuples(result);

    // A keystroke: every row's cells searched for the typed text.
    const std::function<void()> rawSearch = [=] { benchmark::DoNotOptimize(rowsHolding(result, m_rawColumns, typed)); };
    // Clearing the filter is part of the timed work, and it leaves the view unfiltered for the
    // next iteration.
    const std::function<void()> filter = [this] {
        m_view.applyFilter(textFilter(typed));
        benchmark::DoNotOptimize(m_view.rowCount());
        m_view.applyFilter({});
    };

    // A bare first sort: each value's collation key made once, the keys sorted.
    const int bizonylatszam = PQfnumber(result, "bizonylatszam");
    auto rawSort = [=](bool ascending) {
        return [=] { benchmark::DoNotOptimize(sortedRows(result, bizonylatszam, ascending)); };
    };
    // The sort is cleared inside the timed path, so each iteration starts from the unsorted list
    // again.
    auto sort = [this](Qt::SortOrder order) {
        return [this, order] {
            m_view.sortBy(2, order);
            benchmark::DoNotOptimize(m_view.queryRow(0));
            m_view.clearSort();
        };
    };

    const std::string rawPath = m_folder.filePath("raw.csv").toStdString();
    const std::function<void()> rawWrite = [=] {
        FILE* file = std::fopen(rawPath.c_str(), "wb");
        if (!file)
            throw std::runtime_error("cannot write " + rawPath);
        // Values go out as libpq holds them, without quoting; a NULL has length 0 and leaves an
        // empty field.
        for (int row = 0; row < rows; ++row) {
            for (size_t i = 0; i < m_rawColumns.size(); ++i) {
                if (i > 0)
                    std::fputc(';', file);
                const int column = m_rawColumns[i];
                std::fwrite(PQgetvalue(result, row, column), 1, size_t(PQgetlength(result, row, column)), file);
            }
            std::fwrite("\r\n", 1, 2, file);
        }
        std::fclose(file);
    };
    const QString csvPath = m_folder.filePath("lista.csv");
    const std::function<void()> exportAll = [this, csvPath] {
        if (exportCsv(csvPath, m_queries.ZQuery1, m_view, m_columns).outcome != ExportResult::Written)
            throw std::runtime_error("the export failed");
    };

    auto add = [this](const char* name, std::function<void()> raw, std::function<void()> measured) {
        // Captures by value, since name, raw and measured are gone by the time the benchmark runs;
        // m_turns is still reached through this, so which side goes first carries on from one
        // benchmark to the next.
        benchmark::RegisterBenchmark(name, [=](benchmark::State& state) {
            try {
                m_turns.run(state, measured, raw);
            } catch (const std::exception& e) {
                state.SkipWithError(e.what());
            }
        })->Unit(benchmark::kMillisecond)->UseManualTime();
    };
    add("list/filter_keystroke", rawSearch, filter);
    add("list/sort_bizonylatszam", rawSort(true), sort(Qt::AscendingOrder));
    add("list/sort_bizonylatszam_desc", rawSort(false), sort(Qt::DescendingOrder));
    add("list/export_csv", rawWrite, exportAll);

    // In the window: the list's model under a view, the work done from the event loop.
    auto addBlocked = [this](const char* name, std::function<void()> raw, std::function<Blocked()> measured) {
        benchmark::RegisterBenchmark(name, [=](benchmark::State& state) {
            // The longest blocks are taken over all iterations of a run, so a single slow one sets
            // the figure.
            double longest = 0, longestCpu = 0;
            const auto run = [&] {
                const Blocked blocked = measured();
                longest = std::max(longest, blocked.longestMs);
                longestCpu = std::max(longestCpu, blocked.longestCpuMs);
                return blocked.cost;
            };
            try {
                // Without a raw path only the measured time is set: no raw_ms counter is reported,
                // and the block limit is the one baseline.
                if (raw) {
                    m_turns.run(state, run, raw);
                } else {
                    for (auto _ : state)
                        state.SetIterationTime(run().wallMs / 1e3);
                }
            } catch (const std::exception& e) {
                state.SkipWithError(e.what());
            }
            state.counters["longest_block_ms"] = longest;
            // The limit takes the baseline's place, so the ratio tells how much of it was used: a
            // longest block of 25 ms against a limit of 50 gives 0.5.
            state.counters["raw_longest_block_ms"] = blockLimitMs;
            state.counters["longest_block_cpu_ms"] = longestCpu;
            state.counters["raw_longest_block_cpu_ms"] = blockLimitMs;
        })->Unit(benchmark::kMillisecond)->UseManualTime();
    };
    const auto arranged = [this] { return !m_model.arranging(); };
    // A first sort by a text column, the list's order and current row kept until it is done.
    // The bare sort's list painted once, as the window's is after its sort.
    const std::function<void()> rawSortPainted = [this, sortKeys = rawSort(true)] {
        sortKeys();
        // repaint paints at once, where update would only queue it, so the painting falls within
        // the timed call.
        m_table.viewport()->repaint();
    };
    addBlocked("list/sort_in_window", rawSortPainted, [this, arranged] {
        const Blocked blocked = blockedWhile([this] { m_model.sortBy(2, Qt::AscendingOrder); }, arranged);
        // Cleared once the cost has been taken, so this stays out of the time, unlike in the
        // direct sort above.
        m_model.clearSort();
        return blocked;
    });
    // Find-bar edits: a letter typed on (narrowing), taken back (widening), the text cleared.
    addBlocked("list/find_edits_in_window", nullptr, [this, arranged] {
        // The filter for kis is the starting point, so its cost is dropped; waiting for it keeps
        // its work out of the first edit.
        m_model.startFilter(textFilter("kis"));
        blockedWhile([] {}, arranged);
        Blocked all;
        for (const char* text : {"kiss", "kis", ""}) {
            const Blocked edit = blockedWhile([this, text] { m_model.startFilter(textFilter(text)); }, arranged);
            // Times add up over the three edits while the longest block is the worst of them:
            // edits of 10, 12 and 8 ms with blocks of 4, 6 and 3 give 30 and 6.
            all.cost.wallMs += edit.cost.wallMs;
            all.cost.cpuMs += edit.cost.cpuMs;
            all.longestMs = std::max(all.longestMs, edit.longestMs);
            all.longestCpuMs = std::max(all.longestCpuMs, edit.longestCpuMs);
        }
        return all;
    });

    // What a filter that keeps every row and a sort add to the list, against the row numbers
    // they need: the sorted order, the rows shown and where each row is shown.
    benchmark::RegisterBenchmark("list/memory_per_row", [this, rows](benchmark::State& state) {
        for (auto _ : state) {
            const long long before = heapInUse();
            m_view.sortBy(2, Qt::DescendingOrder);
            m_view.applyFilter(textFilter("sz-"));
            // Read while the sort and filter are still in force: what they keep is counted, not
            // what they freed on the way.
            const long long held = heapInUse() - before;
            state.counters["bytes_per_row"] = double(held) / double(std::max(1, rows));
            state.counters["held"] = double(held);
            // Three ints a row: with 4-byte ints, 10000 rows give 120000 bytes, so holding 180000
            // would be a ratio of 1.5.
            state.counters["raw_held"] = double(3 * sizeof(int)) * rows;
            m_view.applyFilter({});
            m_view.clearSort();
        }
    })->Iterations(1)->Unit(benchmark::kMillisecond);
}
