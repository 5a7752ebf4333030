#include "Goals.h"
#include "RatioReporter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

namespace {

using BenchmarkRun = benchmark::BenchmarkReporter::Run;

// One repetition of a benchmark whose manual time is `ms` against `rawMs`, with more counters.
BenchmarkRun run(const std::string& name, double ms, double rawMs, benchmark::UserCounters counters = {})
{
    BenchmarkRun run;
    run.run_name.function_name = name;
    run.run_type = BenchmarkRun::RT_Iteration;
    run.iterations = 1;
    run.real_accumulated_time = ms / 1e3;
    run.counters = std::move(counters);
    run.counters["raw_ms"] = rawMs;
    return run;
}

// Every figure that has a goal at `rows`, met: at its goal, or at 1× where the goal allows more.
std::vector<BenchmarkRun> allMet(int rows)
{
    std::vector<BenchmarkRun> runs;
    for (const Goal& goal : goals()) {
        if (goal.figure != std::string(scaleFigure) && rows >= goal.fromRows)
            runs.push_back(run(goal.figure, std::min(1.0, goal.ratio), 1.0));
    }
    return runs;
}

std::vector<std::string> missedAt(int rows, const std::vector<BenchmarkRun>& runs)
{
    std::ostringstream console;
    RatioReporter reporter(RatioReporter::OO_None, rows);
    reporter.SetOutputStream(&console);
    reporter.SetErrorStream(&console);
    reporter.ReportRuns(runs);
    std::vector<std::string> names;
    for (const RatioReporter::Miss& miss : reporter.missed())
        names.push_back(miss.figure);
    return names;
}

} // namespace

TEST(Goals, CheckNamesEachFigureOverItsGoalAtItsRows)
{
    // Figures named as the benchmarks name them: the time itself, a pair in bytes, a quantile.
    const std::vector<BenchmarkRun> runs = {
        run("window/open", 1.02, 1.0),
        run("decode/130MB_answer", 1.25, 1.0),
        run("list/sort_bizonylatszam", 2.0, 1.0),
        run("open/ZQuery1", 1.0, 1.0, {{"held", 110.0}, {"raw_held", 100.0}}),
        run("move/decoded_view", 1.0, 1.0, {{"median_ms", 1.2}, {"raw_median_ms", 1.0}}),
        run("window/move DBGrid1→DBMemo1", 5.0, 1.0),
    };
    struct Case {
        int rows;
        std::vector<std::string> missed;
    } cases[] = {
        {10000, {"decode/130MB_answer", "move/decoded_view median", "open/ZQuery1 held"}},
        {1000000, {"decode/130MB_answer", "list/sort_bizonylatszam", "move/decoded_view median", "open/ZQuery1 held"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rows);
        std::vector<BenchmarkRun> all = allMet(c.rows);
        all.insert(all.end(), runs.begin(), runs.end()); // later repetitions: the medians move
        all.insert(all.end(), runs.begin(), runs.end());
        EXPECT_EQ(missedAt(c.rows, all), c.missed);
    }
}

TEST(Goals, CheckPassesWhenEveryGoalIsMetAndNamesGoalsWithoutFigures)
{
    for (int rows : {10000, 100000, 1000000}) {
        SCOPED_TRACE(rows);
        EXPECT_EQ(missedAt(rows, allMet(rows)), std::vector<std::string>{});
        std::vector<BenchmarkRun> withoutOpen = allMet(rows);
        withoutOpen.erase(withoutOpen.begin()); // as a benchmark that failed leaves it
        EXPECT_EQ(missedAt(rows, withoutOpen), std::vector<std::string>{goals().front().figure});
    }
}
