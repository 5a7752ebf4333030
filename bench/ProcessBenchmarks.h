// Whole processes: the program (its own main with a probe) against a raw Qt and libpq program
// doing the same steps, started in turns, with the same heap settings. Start-up: process start
// to the window shown with both lists loaded, less the load timer's specified 1000 ms, which
// both wait. Close: the window's close to the process's end. Peak resident memory.
#pragma once

#include <QSize>
#include <QTemporaryDir>
#include <string>
#include <vector>

class TestCluster;

namespace benchmark {
class State;
}

class ProcessBenchmarks {
public:
    ProcessBenchmarks(const TestCluster& cluster, QSize windowSize);

    void registerAll();

private:
    struct Run {
        double startUpMs = 0;
        double closeMs = 0;
        double peakBytes = 0;
    };

    // Starts `argv` with the probe's descriptor and waits for its end.
    Run run(const std::vector<std::string>& argv) const;
    void startUpAndClose(benchmark::State& state);

    QTemporaryDir m_folder;
    std::vector<std::string> m_program;
    std::vector<std::string> m_raw;
    bool m_rawFirst = true;
};
