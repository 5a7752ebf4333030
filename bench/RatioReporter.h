// The console table as usual, then one table of figures: each measured path next to its raw
// libpq baseline from the same run, and the goal for their ratio from the table in Goals.cpp.
//
// A benchmark gives its figures as counters, once per repetition:
//   - its manual time (the measured path) with `raw_ms`, the baseline's milliseconds;
//   - any pair `<k>` and `raw_<k>`: milliseconds when <k> ends in `_ms`, else bytes.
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
    RatioReporter(OutputOptions options, int rows) : ConsoleReporter(options), m_rows(rows) {}
    void ReportRuns(const std::vector<Run>& runs) override;

    struct Miss {
        std::string figure;
        double ratio; // 0: the run gave no such figure
        double goal;
    };
    // The goals at this run's rows that its figures miss, or that no figure of the run met.
    std::vector<Miss> missed() const;

    // The table, with a title line.
    void printSummary(std::ostream& out, const std::string& title) const;
    // The same figures as tab-separated lines: figure, unit, Verolita, baseline, ratio, goal (0: none).
    void writeFigures(std::ostream& out) const;

private:
    struct Samples {
        std::vector<double> measured;
        std::vector<double> baseline;
        std::string unit; // "ms" or "MiB"
    };
    struct Figure {
        std::string name;
        std::string unit;
        double measured;
        double baseline;
        double goal;
        double ratio() const { return baseline > 0 ? measured / baseline : 0; }
        bool missed() const { return goal > 0 && ratio() > goal; }
    };

    void add(const std::string& figure, const std::string& unit, double measured, double baseline);
    std::vector<Figure> figures() const;

    int m_rows;
    std::map<std::string, Samples> m_samples;
};
