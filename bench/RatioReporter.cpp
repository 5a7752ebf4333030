/*
 * Gathers a measured and a baseline value per figure while the benchmark library reports its runs,
 * then reduces them to medians, ratios and goals. ReportRuns fills the samples, and the summary,
 * the tab-separated lines and the list of misses are each computed from them anew on request. They
 * therefore cover just the runs reported so far.
 */
#include "RatioReporter.h"

#include "Goals.h"

#include <algorithm>
#include <cstdio>

namespace {

// Takes its own copy, so sorting leaves the samples in their order. An even count averages the
// middle two: 4, 1, 3, 2 gives 2.5. No values give 0.
double median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const size_t mid = values.size() / 2;
    return values.size() % 2 ? values[mid] : (values[mid - 1] + values[mid]) / 2;
}

std::string format(const char* pattern, double value)
{
    char text[64];
    std::snprintf(text, sizeof text, pattern, value);
    return text;
}

// Fewer decimals as the value grows: 3.14159 is shown as 3.142, 42.52 as 42.5 and 1234.2 as 1234.
std::string shown(double value, const std::string& unit)
{
    return format(value < 10 ? "%.3f " : value < 1000 ? "%.1f " : "%.0f ", value) + unit;
}

std::string padded(const std::string& text, size_t width)
{
    // Counts characters, not bytes, so that a figure's name may hold any letter.
    size_t chars = 0;
    // UTF-8 continuation bytes have the form 10xxxxxx and are skipped, so the three bytes of `→`
    // count as one character.
    for (unsigned char c : text)
        chars += (c & 0xC0) != 0x80;
    return text + std::string(width > chars ? width - chars : 0, ' ');
}

const double mib = 1024.0 * 1024.0;

} // namespace

void RatioReporter::add(const std::string& figure, const std::string& unit, double measured, double baseline)
{
    // The first sample of a figure creates its entry. Both lists grow together, so their medians
    // come from the same repetitions.
    Samples& samples = m_samples[figure];
    samples.measured.push_back(measured);
    samples.baseline.push_back(baseline);
    samples.unit = unit;
}

void RatioReporter::ReportRuns(const std::vector<Run>& runs)
{
    for (const Run& run : runs) {
        // Aggregates such as a mean would enter the medians as extra samples, and zero iterations
        // would divide by zero below.
        if (run.run_type != Run::RT_Iteration || run.error_occurred || run.iterations == 0)
            continue;
        const std::string name = run.run_name.function_name;
        auto counter = [&](const std::string& key) {
            const auto found = run.counters.find(key);
            return found == run.counters.end() ? 0.0 : found->second.value;
        };
        // The accumulated time is in seconds over all iterations: 0.6 s over 3 iterations is 200
        // ms. The counter is already in milliseconds.
        if (run.counters.count("raw_ms"))
            add(name, "ms", run.real_accumulated_time * 1e3 / double(run.iterations), counter("raw_ms"));
        for (const auto& [key, value] : run.counters) {
            // A key without a `raw_` partner is no pair. This also drops the partners themselves,
            // as `raw_close_ms` has no `raw_raw_close_ms`.
            if (key == "raw_ms" || !run.counters.count("raw_" + key))
                continue;
            // The length test comes first because size() - 3 would wrap around on a shorter key.
            // `close_ms` becomes the label `close` in ms, while `peak_memory` becomes `peak
            // memory` in MiB.
            const bool ms = key.size() > 3 && key.compare(key.size() - 3, 3, "_ms") == 0;
            const double scale = ms ? 1.0 : 1.0 / mib;
            std::string label = ms ? key.substr(0, key.size() - 3) : key;
            std::replace(label.begin(), label.end(), '_', ' ');
            add(name + " " + label, ms ? "ms" : "MiB", value.value * scale,
                counter("raw_" + key) * scale);
        }
    }
    ConsoleReporter::ReportRuns(runs);
}

std::vector<RatioReporter::Figure> RatioReporter::figures() const
{
    std::vector<Figure> result;
    for (const auto& [name, s] : m_samples)
        result.push_back({name, s.unit, median(s.measured), median(s.baseline), goalOf(name, m_rows)});
    return result; // by name: the repetitions run in random order
}

std::vector<RatioReporter::Miss> RatioReporter::missed() const
{
    std::vector<Miss> result;
    for (const Figure& f : figures()) {
        if (f.missed())
            result.push_back({f.name, f.ratio(), f.goal});
    }
    for (const Goal& goal : goals()) {
        // A goal that applies at this row count but got no sample counts as missed, with ratio 0,
        // so a benchmark that failed or did not run cannot pass unnoticed.
        if (goal.figure != std::string(scaleFigure) && m_rows >= goal.fromRows && !m_samples.count(goal.figure))
            result.push_back({goal.figure, 0, goal.ratio});
    }
    return result;
}

void RatioReporter::printSummary(std::ostream& out, const std::string& title) const
{
    const std::vector<Figure> all = figures();
    // Starts at the length of the heading `figure`. Names are measured in bytes, which are never
    // fewer than their characters, so the column is wide enough.
    size_t width = 6;
    for (const Figure& f : all)
        width = std::max(width, f.name.size());
    out << '\n' << title << " (medians over the repetitions; the ratio is Verolita's median over the baseline's)\n";
    out << padded("figure", width) << " | " << padded("Verolita", 12) << " | " << padded("baseline", 12)
        << " | ratio  | goal\n";
    out << std::string(width, '-') << "-|-" << std::string(12, '-') << "-|-" << std::string(12, '-')
        << "-|--------|------\n";
    // 30 ms against 20 ms reads `1.50x`; with a goal of 1.2 the last column is `≤ 1.20x missed`,
    // and without a goal it is `report`.
    for (const Figure& f : all) {
        out << padded(f.name, width) << " | " << padded(shown(f.measured, f.unit), 12) << " | "
            << padded(shown(f.baseline, f.unit), 12) << " | " << padded(format("%.2fx", f.ratio()), 6) << " | "
            << (f.goal > 0 ? format("≤ %.2fx", f.goal) + (f.missed() ? " missed" : "") : "report") << '\n';
    }
}

void RatioReporter::writeFigures(std::ostream& out) const
{
    for (const Figure& f : figures()) {
        out << f.name << '\t' << f.unit << '\t' << f.measured << '\t' << f.baseline << '\t'
            << f.ratio() << '\t' << f.goal << '\n';
    }
}
