#include "MoveBenchmarks.h"

#include "Events.h"
#include "ExtrasWindow.h"

#include "db/Fields.h"

#include <QXmlStreamReader>
#include <benchmark/benchmark.h>

MoveBenchmarks::MoveBenchmarks(const TestCluster& cluster) : m_cluster(cluster) {}

MoveBenchmarks::~MoveBenchmarks() = default;

// Moves with the decoded view against moves with the raw view. With `readToo` the raw move is
// followed by a bare read of the answer it showed with Qt's XML reader, which any decoded view
// does: what the decoded move takes beyond that is the view's own.
void MoveBenchmarks::moveWithDecodedView(benchmark::State& state, bool readToo)
{
    try {
        if (!m_window)
            m_window = std::make_unique<ExtrasWindow>(m_cluster);
        ExtrasWindow& window = *m_window;
        nav::ResponseAdditions& additions = *window.form->responseAdditions;
        const TField& answer = window.form->ZQuery2.FieldByName("inv_stat_response");
        // The switch and its first paint stay out of the time: a move as the user makes it in
        // the view they have.
        const auto moveWith = [&](bool decoded) {
            additions.showDecoded(decoded);
            drainEvents();
            Cost cost = window.move();
            if (readToo && !decoded) {
                const QByteArray bytes = answer.AsBytes();
                const Cost read = costOf([&] {
                    QXmlStreamReader reader(bytes);
                    while (!reader.atEnd())
                        reader.readNext();
                    benchmark::DoNotOptimize(reader.hasError());
                });
                cost.wallMs += read.wallMs;
                cost.cpuMs += read.cpuMs;
            }
            return cost;
        };
        m_turns.run(state, [&] { return moveWith(true); }, [&] { return moveWith(false); }).reportQuantiles(state);
    } catch (const std::exception& e) {
        state.SkipWithError(e.what());
    }
}

void MoveBenchmarks::registerAll()
{
    benchmark::RegisterBenchmark("move/decoded_view", [this](benchmark::State& state) { moveWithDecodedView(state, false); })
        ->Unit(benchmark::kMillisecond)
        ->UseManualTime();
    benchmark::RegisterBenchmark("move/decoded_view_vs_raw_and_an_xml_read",
                                 [this](benchmark::State& state) { moveWithDecodedView(state, true); })
        ->Unit(benchmark::kMillisecond)
        ->UseManualTime();
}
