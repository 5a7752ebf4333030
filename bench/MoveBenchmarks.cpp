#include "MoveBenchmarks.h"

#include "app/AppSeams.h"
#include "app/Unit1.h"
#include "Failures.h"
#include "settings/Settings.h"
#include "TestCluster.h"

#include <QApplication>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <memory>

// The window as the user has it with extras on, its list loaded; errors fail the benchmark.
class MoveBenchmarks::LoadedWindow {
public:
    explicit LoadedWindow(const TestCluster& cluster)
        : m_check(m_clock, ConnectionLog(m_logFolder.path(), QStringLiteral("bench.log"))),
          m_seams{m_boxes, m_check, defaultMemoCapacity, &m_clock}
    {
        ViewSettings view;
        view.Extras = true;
        form = std::make_unique<TForm1>(cluster.settings(), m_seams, view);
        form->show();
        form->onTick();
        QApplication::processEvents();
        m_boxes.throwIfShown();
    }

    // One step down the list, the pane's reload and its paint; back to the top at the end.
    Cost move()
    {
        TDBGrid& list = form->DBGrid1;
        const Cost cost = costOf([&] {
            list.moveCurrentRow(list.currentIndex().row() + 1 < list.model()->rowCount() ? 1 : -list.currentIndex().row());
            QApplication::processEvents();
        });
        m_boxes.throwIfShown();
        return cost;
    }

    std::unique_ptr<TForm1> form;

private:
    FailingBoxes m_boxes;
    QTemporaryDir m_logFolder;
    SystemClock m_clock;
    ConnectionCheck m_check;
    AppSeams m_seams;
};

MoveBenchmarks::MoveBenchmarks(const TestCluster& cluster) : m_cluster(cluster) {}

MoveBenchmarks::~MoveBenchmarks() = default;

// Moves with the decoded view against moves with the raw view.
void MoveBenchmarks::moveWithDecodedView(benchmark::State& state)
{
    try {
        if (!m_window)
            m_window = std::make_unique<LoadedWindow>(m_cluster);
        LoadedWindow& window = *m_window;
        nav::ResponseAdditions& additions = *window.form->responseAdditions;
        // The switch and its first paint stay out of the time: a move as the user makes it in
        // the view they have.
        const auto moveWith = [&](bool decoded) {
            additions.showDecoded(decoded);
            QApplication::processEvents();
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
