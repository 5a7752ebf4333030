// A row move in tab 1's list with the decoded view of the status answer, against the raw view.
#pragma once

#include "InTurns.h"

#include <memory>

class ExtrasWindow;
class TestCluster;

class MoveBenchmarks {
public:
    explicit MoveBenchmarks(const TestCluster& cluster);
    ~MoveBenchmarks();

    // Registers the benchmark; this object must outlive the run.
    void registerAll();

private:
    void moveWithDecodedView(benchmark::State& state, bool readToo);

    const TestCluster& m_cluster;
    std::unique_ptr<ExtrasWindow> m_window; // built at the first run: opening a million rows takes a while
    InTurns m_turns;
};
