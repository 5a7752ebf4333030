#include "MoveBenchmarks.h"

#include "Events.h"
#include "ExtrasWindow.h"

#include <benchmark/benchmark.h>

MoveBenchmarks::MoveBenchmarks(const TestCluster& cluster) : m_cluster(cluster) {}

MoveBenchmarks::~MoveBenchmarks() = default;

// Moves with the decoded view against moves with the raw view.
void MoveBenchmarks::moveWithDecodedView(benchmark::State& state)
{
    try {
        if (!m_window)
            m_window = std::make_unique<ExtrasWindow>(m_cluster);
        ExtrasWindow& window = *m_window;
        nav::ResponseAdditions& additions = *window.form->responseAdditions;
        // The switch and its first paint stay out of the time: a move as the user makes it in
        // the view they have.
        const auto moveWith = [&](bool decoded) {
            additions.showDecoded(decoded);
            drainEvents();
            return window.move();
        };
        m_turns.run(state, [&] { return moveWith(true); }, [&] { return moveWith(false); }).reportQuantiles(state);
    } catch (const std::exception& e) {
        state.SkipWithError(e.what());
    }
}

void MoveBenchmarks::registerAll()
{
    benchmark::RegisterBenchmark("move/decoded_view", [this](benchmark::State& state) { moveWithDecodedView(state); })
        ->Unit(benchmark::kMillisecond)
        ->UseManualTime();
}
