// A measured path and its baseline timed side by side, in turns: which of the two goes first
// alternates from one pair to the next, so that a disturbance on the shared machine (another
// build, the server's checkpoint) and a cache warmed by the first fall on both alike.
#pragma once

#include <benchmark/benchmark.h>

#include <chrono>
#include <ctime>
#include <type_traits>
#include <vector>

// Wall-clock and this process's CPU milliseconds; the CPU time leaves out the server's share.
struct Cost {
    double wallMs = 0;
    double cpuMs = 0;
};

// This thread's own processor time: what its work took, without its waits for a core.
double threadCpuMs();

// The value below which the share `q` of the values lies (0: none, 1: the largest).
double quantile(std::vector<double> values, double q);

// The cost of running `work` once.
template <class Work>
Cost costOf(Work&& work)
{
    const auto wallStart = std::chrono::steady_clock::now();
    const std::clock_t cpuStart = std::clock();
    work();
    const std::clock_t cpuEnd = std::clock();
    const std::chrono::duration<double, std::milli> wall = std::chrono::steady_clock::now() - wallStart;
    return {wall.count(), double(cpuEnd - cpuStart) * 1e3 / CLOCKS_PER_SEC};
}

struct PairedCost {
    Cost measured;
    Cost raw;
};

// Every pair of a benchmark's run, reported as counters that RatioReporter reads.
class Tally {
public:
    void add(const PairedCost& cost);
    double measuredMs() const { return m_measured.wallMs; }
    // The value below which the fraction `q` of one side's times lies (0 when there are none).
    double measuredQuantileMs(double q) const;
    double rawQuantileMs(double q) const;
    // `raw_ms`, the baseline's mean beside the manual time; and for the
    // console the totals' `time_ratio` and `cpu_ratio`.
    void reportMeans(benchmark::State& state) const;
    // `cpu_ms` and `raw_cpu_ms`: the means of this process's CPU time, for paths whose server
    // work is the same on both sides; steadier than the wall time on a loaded machine.
    void reportCpu(benchmark::State& state) const;
    // The median and 99th percentile of both sides: `median_ms`, `raw_median_ms`, `p99_ms`,
    // `raw_p99_ms`.
    void reportQuantiles(benchmark::State& state) const;

private:
    Cost m_measured, m_raw;
    std::vector<double> m_measuredMs, m_rawMs;
};

class InTurns {
public:
    // Runs both paths once. A path that returns nothing is timed whole; one that returns a
    // Cost (from costOf) times only that part, so that its set-up and checks stay untimed.
    template <class Measured, class Raw>
    PairedCost pair(Measured&& measured, Raw&& raw)
    {
        PairedCost cost;
        if (m_rawFirst) {
            cost.raw = timed(raw);
            cost.measured = timed(measured);
        } else {
            cost.measured = timed(measured);
            cost.raw = timed(raw);
        }
        m_rawFirst = !m_rawFirst;
        return cost;
    }

    // One pair per iteration of `state`, the measured path's time being the iteration's.
    template <class Measured, class Raw>
    Tally run(benchmark::State& state, Measured&& measured, Raw&& raw)
    {
        Tally tally;
        for (auto _ : state) {
            const PairedCost cost = pair(measured, raw);
            state.SetIterationTime(cost.measured.wallMs / 1e3);
            tally.add(cost);
        }
        tally.reportMeans(state);
        return tally;
    }

private:
    template <class Path>
    static Cost timed(Path& path)
    {
        if constexpr (std::is_same_v<std::invoke_result_t<Path&>, Cost>)
            return path();
        else
            return costOf(path);
    }

    bool m_rawFirst = true;
};
