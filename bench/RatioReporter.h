// The console table as usual, then one table of figures: each measured path next to its raw
// libpq baseline from the same run, and the goal for their ratio.
//
// A benchmark gives its figures as counters, once per repetition:
//   - its manual time (the measured path) with `raw_ms`, the baseline's milliseconds;
//   - any pair `<k>` and `raw_<k>`: milliseconds when <k> ends in `_ms`, else bytes;
//   - `goal` for the time figure and `<k>_goal` for a pair: the ratio not to exceed.
// Each figure is the median over the repetitions of both sides; the ratio is that of the two
// medians printed beside it.
#pragma once

#include <benchmark/benchmark.h>

#include <map>
#include <ostream>
#include <string>
#include <vector>

class RatioReporter : public benchmark::ConsoleReporter {
public:
    explicit RatioReporter(OutputOptions options) : ConsoleReporter(options) {}
    void ReportRuns(const std::vector<Run>& runs) override;

    // The table, with a title line.
    void printSummary(std::ostream& out, const std::string& title) const;
    // The same figures as tab-separated lines: figure, unit, Verolita, baseline, ratio, goal (0: none).
    void writeFigures(std::ostream& out) const;

private:
    struct Samples {
        std::vector<double> measured;
        std::vector<double> baseline;
        std::string unit; // "ms" or "MiB"
        double goal = 0;
    };
    struct Figure {
        std::string name;
        std::string unit;
        double measured;
        double baseline;
        double goal;
    };

    void add(const std::string& figure, const std::string& unit, double measured, double baseline, double goal);
    std::vector<Figure> figures() const;

    std::map<std::string, Samples> m_samples;
};
