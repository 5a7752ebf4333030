// The console table as usual, then each measured path as a ratio to raw libpq.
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
    void printSummary(std::ostream& out) const;

private:
    // One entry per repetition of a benchmark.
    struct Samples {
        std::vector<double> measuredMs;
        std::map<std::string, std::vector<double>> counters;
    };

    std::map<std::string, Samples> m_samples;
    std::vector<std::string> m_order; // as the benchmarks were registered
};
