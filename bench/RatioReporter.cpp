#include "RatioReporter.h"

#include <algorithm>
#include <cstdio>

namespace {

double median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const size_t mid = values.size() / 2;
    return values.size() % 2 ? values[mid] : (values[mid - 1] + values[mid]) / 2;
}

std::string format(const char* pattern, double a, double b = 0, double c = 0)
{
    char text[200];
    std::snprintf(text, sizeof text, pattern, a, b, c);
    return text;
}

} // namespace

void RatioReporter::ReportRuns(const std::vector<Run>& runs)
{
    for (const Run& run : runs) {
        if (run.run_type != Run::RT_Iteration || run.error_occurred || run.iterations == 0)
            continue;
        const std::string& name = run.run_name.function_name;
        if (!m_samples.count(name))
            m_order.push_back(name);
        Samples& samples = m_samples[name];
        samples.measuredMs.push_back(run.real_accumulated_time * 1e3 / double(run.iterations));
        for (const auto& [counter, value] : run.counters)
            samples.counters[counter].push_back(value.value);
    }
    ConsoleReporter::ReportRuns(runs);
}

void RatioReporter::printSummary(std::ostream& out) const
{
    out << "\nEach path against raw libpq receiving the same statement, timed in turns "
           "(medians over repetitions):\n";
    std::vector<std::string> names = m_order;
    std::sort(names.begin(), names.end());
    for (const std::string& name : names) {
        const Samples& s = m_samples.at(name);
        auto counter = [&](const char* key) { return s.counters.count(key) ? median(s.counters.at(key)) : 0.0; };
        out << "  " << name << ": time ratio " << format("%.2fx", counter("time_ratio"))
            << format(" (%.1f ms against %.1f ms)", median(s.measuredMs), counter("raw_ms"));
        if (s.counters.count("cpu_ratio"))
            out << ", client CPU ratio " << format("%.2fx", counter("cpu_ratio"));
        if (counter("raw_held") > 0) {
            const double mib = 1024.0 * 1024.0;
            out << ", memory ratio " << format("%.2fx", counter("held") / counter("raw_held"))
                << format(" (%.1f MiB against %.1f MiB held after the open)", counter("held") / mib,
                          counter("raw_held") / mib);
        }
        out << '\n';
    }
}
