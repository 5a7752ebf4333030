#include "MoveBenchmarks.h"

#include "AppSeams.h"
#include "Settings.h"
#include "TestCluster.h"
#include "Unit1.h"

#include <QApplication>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <stdexcept>

// The window as the user has it with extras on, its list loaded; errors fail the benchmark.
class MoveBenchmarks::LoadedWindow : public ErrorBoxes {
public:
    explicit LoadedWindow(const TestCluster& cluster)
        : m_check(m_clock, ConnectionLog(m_logFolder.path(), QStringLiteral("bench.log"))),
          m_seams{*this, m_check, defaultMemoCapacity, &m_clock}
    {
        ConnectionSettings settings;
        settings.HostName = cluster.host();
        settings.Port = cluster.port();
        settings.Database = cluster.database();
        settings.User = cluster.loginUser();
        settings.Password = cluster.loginPassword();
        ViewSettings view;
        view.Extras = true;
        form = std::make_unique<TForm1>(settings, m_seams, view);
        form->show();
        form->onTick();
        QApplication::processEvents();
        throwIfShown();
    }

    void showError(const QString& message) override { m_error = message; }
    void showFatal(const QString&, const QString& message) override { m_error = message; }
    void throwIfShown()
    {
        if (!m_error.isEmpty())
            throw std::runtime_error(m_error.toStdString());
    }

    // One step down the list, the pane's reload and its paint; back to the top at the end.
    double moveSeconds()
    {
        TDBGrid& list = form->DBGrid1;
        const auto start = std::chrono::steady_clock::now();
        list.moveCurrentRow(list.currentIndex().row() + 1 < list.model()->rowCount() ? 1 : -list.currentIndex().row());
        QApplication::processEvents();
        const std::chrono::duration<double> spent = std::chrono::steady_clock::now() - start;
        throwIfShown();
        return spent.count();
    }

    std::unique_ptr<TForm1> form;

private:
    QTemporaryDir m_logFolder;
    SystemClock m_clock;
    ConnectionCheck m_check;
    AppSeams m_seams;
    QString m_error;
};

MoveBenchmarks::MoveBenchmarks(const TestCluster& cluster) : m_cluster(cluster) {}

MoveBenchmarks::~MoveBenchmarks() = default;

// Moves with the raw and with the decoded view in turns; which goes first alternates.
void MoveBenchmarks::moveWithDecodedView(benchmark::State& state)
{
    try {
        if (!m_window)
            m_window = std::make_unique<LoadedWindow>(m_cluster);
        LoadedWindow& window = *m_window;
        nav::ResponseAdditions& additions = *window.form->responseAdditions;
        const auto moveWith = [&](bool decoded) {
            additions.showDecoded(decoded);
            return window.moveSeconds();
        };
        double raw = 0;
        double decoded = 0;
        bool rawFirst = true;
        for (auto _ : state) {
            double r = 0;
            double d = 0;
            if (rawFirst) {
                r = moveWith(false);
                d = moveWith(true);
            } else {
                d = moveWith(true);
                r = moveWith(false);
            }
            rawFirst = !rawFirst;
            state.SetIterationTime(d);
            raw += r;
            decoded += d;
        }
        state.counters["raw_ms"] = raw * 1e3 / double(state.iterations());
        state.counters["time_ratio"] = decoded / raw;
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
