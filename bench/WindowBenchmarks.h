// The window as its users feel it, each time paired with raw libpq doing the same server work:
// the open of the submissions through to the first row's answer in the pane, moves of the
// current row through to the pane's new text, the list's first paint and its jumps.
#pragma once

#include "app/AppSeams.h"
#include "db/Clock.h"
#include "db/ConnectionCheck.h"
#include "db/PgHandles.h"
#include "Failures.h"
#include "InTurns.h"

#include <QSize>
#include <QTemporaryDir>
#include <functional>
#include <memory>
#include <string>

class RawListWindow;
class TestCluster;
class TForm1;
class TDBGrid;

class WindowBenchmarks {
public:
    // `cluster` holds the rows; `small` the same kind of data with 100 submissions, the
    // baseline of the first paint.
    WindowBenchmarks(const TestCluster& cluster, const TestCluster& small);
    ~WindowBenchmarks();

    // Registers the benchmarks; this object must outlive the run. `moves` per repetition.
    void registerAll(int moves);

    static constexpr int smallRows = 100;
    QSize windowSize() const;

private:

    // A shown window with both lists loaded, its timer stopped.
    std::unique_ptr<TForm1> loadedForm(const TestCluster& cluster);
    pg::Conn rawConnection();
    // The statement of the detail query `name` of the form, prepared on the raw session.
    void prepareRaw(const std::string& name, const std::string& statement);
    // The ping and the detail execution a move needs, as raw libpq does them.
    void rawMove(const std::string& detail, const std::string& key);

    // The plain program over the same statement's rows, built at its first use.
    RawListWindow& rawWindow();

    // How the list is arranged while the moves run.
    enum class Arranged { AsLoaded, Sorted, Filtered };
    void arrange(Arranged arranged);

    void open(benchmark::State& state);
    void moves(benchmark::State& state, int tab, int count);
    // Key Down in the window's list against key Down in the raw window's, the rows arranged
    // alike in both.
    void movesAgainstRaw(benchmark::State& state, Arranged arranged, int count);
    // The median of `pairs` first paints, against the same in the 100-row window; with
    // `sameMemoryWritten` that window's open is followed by writing as many bytes as the long
    // list's result holds, untimed.
    void firstPaint(benchmark::State& state, int pairs, bool sameMemoryWritten);
    void jump(benchmark::State& state, int key, bool sameRegions);
    // The same jump from the first row in the window and in the raw window.
    void jumpAgainstRaw(benchmark::State& state, int key);
    // Makes `row` the list's current row, untimed, with everything it triggers done.
    void goTo(TDBGrid& grid, int row);

    SystemClock m_clock;
    QTemporaryDir m_logFolder;
    FailingBoxes m_boxes;
    ConnectionCheck m_check;
    AppSeams m_seams{m_boxes, m_check};
    std::unique_ptr<TForm1> m_form;
    std::unique_ptr<TForm1> m_small;
    pg::Conn m_raw;
    std::string m_statement;
    std::unique_ptr<RawListWindow> m_rawWindow;
    InTurns m_turns;
};
