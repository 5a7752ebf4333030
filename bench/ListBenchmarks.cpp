#include "ListBenchmarks.h"

#include "HeapUsage.h"
#include "rows/CsvExport.h"
#include "TestCluster.h"

#include <benchmark/benchmark.h>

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
    for (const TField* field : m_queries.ZQuery1.Fields()) {
        m_rawColumns.push_back(PQfnumber(m_rawResult.get(), field->FieldName().c_str()));
        m_columns.push_back(int(m_columns.size()));
    }
    m_view.setQuery(&m_queries.ZQuery1, {&m_queries.ZQuery1invoice_status, &m_queries.ZQuery1letrejott_datum});
}

void ListBenchmarks::registerAll()
{
    const PGresult* result = m_rawResult.get();
    const int rows = PQntuples(result);

    // A keystroke: every row's cells searched for the typed text.
    const std::function<void()> rawSearch = [=] {
        int found = 0;
        for (int row = 0; row < rows; ++row) {
            for (int column : m_rawColumns) {
                if (!PQgetisnull(result, row, column) && strcasestr(PQgetvalue(result, row, column), typed)) {
                    ++found;
                    break;
                }
            }
        }
        benchmark::DoNotOptimize(found);
    };
    const std::function<void()> filter = [this] {
        m_view.applyFilter(textFilter(typed));
        benchmark::DoNotOptimize(m_view.rowCount());
        m_view.applyFilter({});
    };

    const int bizonylatszam = PQfnumber(result, "bizonylatszam");
    auto rawSort = [=](bool ascending) {
        return [=] {
            std::vector<const char*> values(static_cast<size_t>(rows));
            for (int row = 0; row < rows; ++row)
                values[size_t(row)] = PQgetvalue(result, row, bizonylatszam);
            std::stable_sort(values.begin(), values.end(), [&](const char* a, const char* b) {
                return (ascending ? std::strcoll(a, b) : std::strcoll(b, a)) < 0;
            });
            benchmark::DoNotOptimize(values.data());
        };
    };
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
        if (exportCsv(csvPath, m_queries.ZQuery1, m_view, m_columns).outcome != CsvResult::Written)
            throw std::runtime_error("the export failed");
    };

    auto add = [this](const char* name, std::function<void()> raw, std::function<void()> measured) {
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

    // What a filter that keeps every row and a sort add to the list, against the row numbers
    // they need: the sorted order, the rows shown and where each row is shown.
    benchmark::RegisterBenchmark("list/memory_per_row", [this, rows](benchmark::State& state) {
        for (auto _ : state) {
            const long long before = heapInUse();
            m_view.sortBy(2, Qt::DescendingOrder);
            m_view.applyFilter(textFilter("sz-"));
            const long long held = heapInUse() - before;
            state.counters["bytes_per_row"] = double(held) / double(std::max(1, rows));
            state.counters["held"] = double(held);
            state.counters["raw_held"] = double(3 * sizeof(int)) * rows;
            m_view.applyFilter({});
            m_view.clearSort();
        }
    })->Iterations(1)->Unit(benchmark::kMillisecond);
}
