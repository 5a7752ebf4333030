/*
 * Gathers the times of measured and raw paths and turns them into benchmark counters. Tally::add
 * keeps running totals for the means and each pair's wall times for the quantiles, so the report
 * methods belong after the last pair is added.
 */
#include "InTurns.h"

#include <algorithm>
#include <ctime>
#include <string>

double threadCpuMs()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

double quantile(std::vector<double> values, double q)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    // The index is rounded down and held to the last value: of 4 sorted values, q 0.5 takes index
    // 2, the third, and q 1 would give 4, so index 3 is taken.
    return values[std::min(values.size() - 1, size_t(q * double(values.size())))];
}

void Tally::add(const PairedCost& cost)
{
    m_measured.wallMs += cost.measured.wallMs;
    m_measured.cpuMs += cost.measured.cpuMs;
    m_raw.wallMs += cost.raw.wallMs;
    m_raw.cpuMs += cost.raw.cpuMs;
    m_measuredMs.push_back(cost.measured.wallMs);
    m_rawMs.push_back(cost.raw.wallMs);
}

double Tally::measuredQuantileMs(double q) const { return quantile(m_measuredMs, q); }

double Tally::rawQuantileMs(double q) const { return quantile(m_rawMs, q); }

void Tally::reportMeans(benchmark::State& state) const
{
    // With no pairs the divisor is 1, so the mean is 0 and not a division by zero.
    state.counters["raw_ms"] = m_raw.wallMs / double(std::max<size_t>(1, m_rawMs.size()));
    if (m_raw.wallMs > 0)
        state.counters["time_ratio"] = m_measured.wallMs / m_raw.wallMs;
    if (m_raw.cpuMs > 0)
        state.counters["cpu_ratio"] = m_measured.cpuMs / m_raw.cpuMs;
}

void Tally::reportCpu(benchmark::State& state) const
{
    const double pairs = double(std::max<size_t>(1, m_rawMs.size()));
    state.counters["cpu_ms"] = m_measured.cpuMs / pairs;
    state.counters["raw_cpu_ms"] = m_raw.cpuMs / pairs;
}

void Tally::reportQuantiles(benchmark::State& state) const
{
    for (const auto& [name, q] : {std::pair{"median_ms", 0.5}, std::pair{"p99_ms", 0.99}}) {
        state.counters[name] = measuredQuantileMs(q);
        state.counters[std::string("raw_") + name] = rawQuantileMs(q);
    }
}
