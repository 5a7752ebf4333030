#include "ProcessBenchmarks.h"

#include "db/Queries.h"
#include "db/TZConnection.h"
#include "NotedRun.h"
#include "ProgramSettings.h"
#include "TestCluster.h"

#include <QCoreApplication>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <stdexcept>

namespace {

const double loadTimerMs = 1000;

} // namespace

ProcessBenchmarks::ProcessBenchmarks(const TestCluster& cluster, QSize windowSize)
{
    const std::string folder = QCoreApplication::applicationDirPath().toStdString();
    qputenv("VEROLITA_CONFIG", QByteArray::fromStdString(writeProgramSettings(m_folder.path(), cluster)));
    TZConnection connection;
    cluster.configure(connection);
    Queries queries(connection);
    m_program = {folder + "/verolita_probe"};
    m_raw = {folder + "/raw_window",
             connection.connectionString(),
             queries.ZQuery3.statementText(),
             queries.ZQuery1.statementText(),
             std::to_string(windowSize.width()),
             std::to_string(windowSize.height())};
}

ProcessBenchmarks::Run ProcessBenchmarks::run(const std::vector<std::string>& argv) const
{
    // The same heap settings for both: glibc gives the top of the heap back to the system on a
    // free once it exceeds the trim threshold, so a close that frees a result lying at the top
    // (the raw program's) would trim it a page at a time, and one whose result lies below other
    // blocks (the program's) would not. Neither trims while it frees here.
    qputenv("GLIBC_TUNABLES", "glibc.malloc.trim_threshold=1073741824");
    const NotedRun run = runNoting(argv);
    if (!run.has("loaded") || !run.has("closing") || !run.has("peak"))
        throw std::runtime_error(argv[0] + " noted no load, close or peak");
    // The load timer's specified second is the same wait on both sides: it is left out.
    return {run.msAt("loaded") - loadTimerMs, (run.endNs - double(run.notes.at("closing"))) / 1e6,
            double(run.notes.at("peak"))};
}

void ProcessBenchmarks::startUpAndClose(benchmark::State& state)
{
    Run raw, measured;
    for (auto _ : state) {
        Run r, m;
        if (m_rawFirst) {
            r = run(m_raw);
            m = run(m_program);
        } else {
            m = run(m_program);
            r = run(m_raw);
        }
        m_rawFirst = !m_rawFirst;
        state.SetIterationTime(m.startUpMs / 1e3);
        raw.startUpMs += r.startUpMs;
        raw.closeMs += r.closeMs;
        raw.peakBytes = std::max(raw.peakBytes, r.peakBytes);
        measured.closeMs += m.closeMs;
        measured.peakBytes = std::max(measured.peakBytes, m.peakBytes);
    }
    const double n = double(state.iterations());
    state.counters["raw_ms"] = raw.startUpMs / n;
    state.counters["close_ms"] = measured.closeMs / n;
    state.counters["raw_close_ms"] = raw.closeMs / n;
    state.counters["peak_rss"] = measured.peakBytes;
    state.counters["raw_peak_rss"] = raw.peakBytes;
}

void ProcessBenchmarks::registerAll()
{
    benchmark::RegisterBenchmark("process/start-up",
                                 [this](benchmark::State& state) {
                                     try {
                                         startUpAndClose(state);
                                     } catch (const std::exception& e) {
                                         state.SkipWithError(e.what());
                                     }
                                 })
        ->Unit(benchmark::kMillisecond)
        ->UseManualTime()
        ->Iterations(1);
}
