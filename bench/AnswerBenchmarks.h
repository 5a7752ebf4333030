// The background read of every stored status answer, with the window open over the list:
// its throughput against a bare libpq and QXmlStreamReader loop over the same pages, the
// window's event-loop turns while it runs, the digest's memory against the answers' bytes, and
// what a second start with the answers kept in a cache file still reads, a find-bar
// keystroke that searches the answers too, and the to-do list's grouping by invoice.
#pragma once

#include "db/PgHandles.h"
#include "InTurns.h"

#include <memory>
#include <string>

class ExtrasWindow;
class TestCluster;

class AnswerBenchmarks {
public:
    explicit AnswerBenchmarks(const TestCluster& cluster);
    ~AnswerBenchmarks();

    // Registers the benchmarks; this object must outlive the run.
    void registerAll();

    // The goals of the window's turns, in milliseconds: a frame at 60 Hz, and a stall one notices.
    static constexpr double turnP99GoalMs = 16;
    static constexpr double turnMaxGoalMs = 50;

private:
    ExtrasWindow& window();
    void read(benchmark::State& state);
    void turns(benchmark::State& state);
    void digestMemory(benchmark::State& state);
    void cachedStart(benchmark::State& state);
    void findKeystroke(benchmark::State& state);
    void grouping(benchmark::State& state);
    // The bytes of every stored answer.
    double answerBytes() const;
    // The same pages and answers as the reader, with libpq and QXmlStreamReader only.
    void rawRead() const;

    const TestCluster& m_cluster;
    std::string m_connectionString;
    std::unique_ptr<ExtrasWindow> m_window; // built at the first run: the open and first read take a while
    InTurns m_turns;
};
