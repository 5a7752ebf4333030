#include "WindowBenchmarks.h"

#include "app/Unit1.h"
#include "db/SqlText.h"
#include "Events.h"
#include "PaintedRegion.h"
#include "RawListWindow.h"
#include "RawRows.h"
#include "settings/Settings.h"
#include "TestCluster.h"

#include <QCoreApplication>
#include <QHeaderView>
#include <QScrollBar>
#include <QTest>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <numeric>
#include <stdexcept>
#include <vector>

namespace {

void settle() { drainEvents(); }

// What the find bar holds in the filtered list's figure: a client's name, in about one row in twelve.
const char* const typed = "kiss";

// Writes `bytes` of memory, as reading a result of that size into memory does.
void writeMemory(size_t bytes)
{
    std::vector<char> memory(bytes);
    for (size_t i = 0; i < memory.size(); i += 64)
        memory[i] = char(i);
    benchmark::DoNotOptimize(memory.data());
}

} // namespace

WindowBenchmarks::WindowBenchmarks(const TestCluster& cluster, const TestCluster& small)
    : m_check(m_clock, ConnectionLog(m_logFolder.path(), QStringLiteral("bench.log")))
{
    m_form = loadedForm(cluster);
    m_small = loadedForm(small);
    m_raw = rawConnection();
    m_statement = m_form->ZQuery1.statementText();
    prepareRaw("ZQuery2", sqltext::oneLine(m_form->ZQuery2.statementText()));
    prepareRaw("ZQuery4", sqltext::oneLine(m_form->ZQuery4.statementText()));
}

WindowBenchmarks::~WindowBenchmarks() = default;

QSize WindowBenchmarks::windowSize() const { return m_form->size(); }

std::unique_ptr<TForm1> WindowBenchmarks::loadedForm(const TestCluster& cluster)
{
    auto form = std::make_unique<TForm1>(cluster.settings(), m_seams);
    form->show();
    if (!QTest::qWaitForWindowExposed(form.get()))
        throw std::runtime_error("the window was not shown");
    form->onTick();
    form->Timer1.stop(); // the lists stay loaded; a tick would only add noise
    settle();
    m_boxes.throwIfShown();
    return form;
}

pg::Conn WindowBenchmarks::rawConnection()
{
    pg::Conn conn(PQconnectdb(m_form->ZConnection1.connectionString().c_str()));
    if (PQstatus(conn.get()) != CONNECTION_OK)
        throw std::runtime_error(std::string("raw libpq connect failed: ") + PQerrorMessage(conn.get()));
    return conn;
}

void WindowBenchmarks::prepareRaw(const std::string& name, const std::string& statement)
{
    pg::Result result(PQprepare(m_raw.get(), name.c_str(), statement.c_str(), 1, nullptr));
    if (PQresultStatus(result.get()) != PGRES_COMMAND_OK)
        throw std::runtime_error(std::string("raw libpq prepare: ") + PQerrorMessage(m_raw.get()));
}

void WindowBenchmarks::rawMove(const std::string& detail, const std::string& key)
{
    pg::Result ping(PQexec(m_raw.get(), ""));
    const char* values[] = {key.c_str()};
    pg::Result result(PQexecPrepared(m_raw.get(), detail.c_str(), 1, values, nullptr, nullptr, 0));
    if (PQresultStatus(result.get()) != PGRES_TUPLES_OK || PQntuples(result.get()) != 1)
        throw std::runtime_error(std::string("raw libpq detail: ") + PQerrorMessage(m_raw.get()));
    benchmark::DoNotOptimize(PQgetvalue(result.get(), 0, 0));
}

void WindowBenchmarks::goTo(TDBGrid& grid, int row)
{
    grid.setCurrentIndex(grid.model()->index(row, std::max(0, grid.currentIndex().column())));
    settle();
    m_boxes.throwIfShown();
}

// Through to the rows ready, the first row current, its answer in the pane and the window
// painted, against the same in the raw window. Both release the rows shown before untimed,
// and handle the events left until none is.
void WindowBenchmarks::open(benchmark::State& state)
{
    TZQuery& query = m_form->ZQuery1;
    const auto windowOpen = [&] {
        query.Close();
        settle();
        const Cost cost = costOf([&] {
            query.Open();
            settle();
        });
        m_boxes.throwIfShown();
        if (!m_form->ZQuery2.Active())
            throw std::runtime_error("the first row's answer was not loaded");
        return cost;
    };
    // The raw window's open; as the window's close, the release of the rows shown before
    // stays out of the time.
    RawListWindow& raw = rawWindow();
    const auto rawOpen = [&] {
        pg::Result before;
        const Cost cost = costOf([&] {
            before = raw.open();
            settle();
        });
        raw.throwIfFailed();
        return cost;
    };
    m_turns.run(state, windowOpen, rawOpen).reportCpu(state);
}

// One move down the list at a time, each paired with the raw ping and detail for the same key.
void WindowBenchmarks::moves(benchmark::State& state, int tab, int count)
{
    m_form->PageControl1.setCurrentIndex(tab);
    TDBGrid& grid = tab == 0 ? m_form->DBGrid1 : m_form->DBGrid2;
    TZQuery& list = tab == 0 ? m_form->ZQuery1 : m_form->ZQuery3;
    const std::string detail = tab == 0 ? "ZQuery2" : "ZQuery4";
    grid.setFocus();
    count = std::min(count, list.RecordCount() - 1);
    for (auto _ : state) {
        goTo(grid, 0);
        Tally tally;
        for (int i = 0; i < count; ++i) {
            const std::string key = std::to_string(list.Fields()[0]->integerAt(i + 1));
            tally.add(m_turns.pair(
                [&] {
                    QTest::keyClick(&grid, Qt::Key_Down);
                    settle();
                },
                [&] { rawMove(detail, key); }));
        }
        m_boxes.throwIfShown();
        if (list.RecNo() != count)
            throw std::runtime_error("the moves did not reach their row");
        state.SetIterationTime(tally.measuredMs() / 1e3);
        tally.reportQuantiles(state);
    }
    m_form->PageControl1.setCurrentIndex(0);
}

RawListWindow& WindowBenchmarks::rawWindow()
{
    if (m_rawWindow)
        return *m_rawWindow;
    m_rawWindow = std::make_unique<RawListWindow>(m_raw.get(), m_statement, "ZQuery2", m_form->DBGrid1.size(),
                                                  m_form->DBMemo1.size());
    // Rows of the list's height, so that both show the same rows and a page is as long.
    const int rowHeight = m_form->DBGrid1.rowHeight(0);
    m_rawWindow->list.verticalHeader()->setMinimumSectionSize(rowHeight);
    m_rawWindow->list.verticalHeader()->setDefaultSectionSize(rowHeight);
    m_rawWindow->open();
    m_rawWindow->show();
    if (!QTest::qWaitForWindowExposed(m_rawWindow.get()))
        throw std::runtime_error("the raw window was not shown");
    settle();
    m_rawWindow->throwIfFailed();
    return *m_rawWindow;
}

void WindowBenchmarks::arrange(Arranged arranged)
{
    QueryTableModel& model = m_form->DBGrid1.tableModel();
    ResultModel& raw = rawWindow().model;
    const PGresult* rows = rawWindow().rows();
    model.clearSort();
    model.startFilter({});
    raw.setOrder(std::nullopt);
    if (arranged == Arranged::Sorted) {
        const auto& fields = m_form->ZQuery1.Fields();
        const auto field = std::find_if(fields.begin(), fields.end(),
                                        [](const TField* f) { return f->FieldName() == "bizonylatszam"; });
        model.sortBy(int(field - fields.begin()), Qt::AscendingOrder);
        raw.setOrder(sortedRows(rows, PQfnumber(rows, "bizonylatszam"), true));
    } else if (arranged == Arranged::Filtered) {
        FilterCriteria criteria;
        criteria.text = QString::fromUtf8(typed);
        model.startFilter(criteria);
        std::vector<int> columns(size_t(PQnfields(rows)));
        std::iota(columns.begin(), columns.end(), 0);
        raw.setOrder(rowsHolding(rows, columns, typed));
    }
    while (model.arranging())
        settle();
}

// One key Down at a time in both lists, each through to the events left handled: the detail
// shown and the window painted.
void WindowBenchmarks::movesAgainstRaw(benchmark::State& state, Arranged arranged, int count)
{
    RawListWindow& raw = rawWindow();
    TDBGrid& grid = m_form->DBGrid1;
    m_form->PageControl1.setCurrentIndex(0);
    arrange(arranged);
    count = std::min({count, grid.model()->rowCount() - 1, raw.model.rowCount() - 1});
    const auto keyDown = [](QWidget& list) {
        return [&list] {
            QTest::keyClick(&list, Qt::Key_Down);
            settle();
        };
    };
    for (auto _ : state) {
        goTo(grid, 0);
        raw.list.setCurrentIndex(raw.model.index(0, 0));
        settle();
        Tally tally;
        for (int i = 0; i < count; ++i)
            tally.add(m_turns.pair(keyDown(grid), keyDown(raw.list)));
        m_boxes.throwIfShown();
        raw.throwIfFailed();
        if (grid.currentIndex().row() != count || raw.list.currentIndex().row() != count)
            throw std::runtime_error("the moves did not reach their row");
        state.SetIterationTime(tally.measuredMs() / 1e3);
        tally.reportQuantiles(state);
        tally.reportCpu(state);
    }
    arrange(Arranged::AsLoaded);
}

// The list's first paint after an open, with all the rows against 100 of them. Each
// repetition gives the median of a few pairs: a single paint takes a few milliseconds, and
// one pair hit by the shared machine's load would otherwise move the figure.
void WindowBenchmarks::firstPaint(benchmark::State& state, int pairs, bool sameMemoryWritten)
{
    const auto paintAfterOpen = [&](TForm1& form) {
        form.ZQuery1.Close();
        settle();
        form.ZQuery1.Open();
        if (sameMemoryWritten && &form == m_small.get())
            writeMemory(size_t(PQresultMemorySize(m_form->ZQuery1.result())));
        // The open itself is untimed: the events it left behind include the first paint.
        const Cost cost = costOf(settle);
        settle();
        m_boxes.throwIfShown();
        return cost;
    };
    for (auto _ : state) {
        Tally tally;
        for (int i = 0; i < pairs; ++i)
            tally.add(m_turns.pair([&] { return paintAfterOpen(*m_form); }, [&] { return paintAfterOpen(*m_small); }));
        state.SetIterationTime(tally.measuredQuantileMs(0.5) / 1e3);
        state.counters["raw_ms"] = tally.rawQuantileMs(0.5);
        tally.reportCpu(state);
    }
}

// A jump by `key` from the first row, against a one-row step to the same row, so that the
// detail and the pane do the same work on both sides. With `sameRegions` the step's paint
// also covers what the jump's scroll repaints in the list and its scroll bar, recorded from
// one jump before the timing.
void WindowBenchmarks::jump(benchmark::State& state, int key, bool sameRegions)
{
    TDBGrid& grid = m_form->DBGrid1;
    const Qt::KeyboardModifiers modifiers = key == Qt::Key_End ? Qt::ControlModifier : Qt::NoModifier;
    grid.setFocus();
    // Ctrl+End also goes to the last column: each figure starts from the first, whatever ran before.
    grid.setCurrentIndex(grid.model()->index(0, 0));
    goTo(grid, 0);
    QTest::keyClick(&grid, Qt::Key(key), modifiers);
    settle();
    const int target = grid.currentIndex().row();
    if (target < 1)
        throw std::runtime_error("the jump went nowhere");
    QScrollBar& bar = *grid.verticalScrollBar();
    QRegion jumpRows, jumpBar;
    if (sameRegions) {
        goTo(grid, 0);
        PaintedRegion rows(*grid.viewport()), inBar(bar);
        QTest::keyClick(&grid, Qt::Key(key), modifiers);
        settle();
        jumpRows = rows.region;
        jumpBar = inBar.region;
    }
    const auto jumpFromTop = [&] {
        goTo(grid, 0);
        return costOf([&] {
            QTest::keyClick(&grid, Qt::Key(key), modifiers);
            settle();
        });
    };
    const auto stepToTarget = [&] {
        goTo(grid, target - 1);
        const Cost cost = costOf([&] {
            QTest::keyClick(&grid, Qt::Key_Down);
            grid.viewport()->update(jumpRows);
            bar.update(jumpBar);
            settle();
        });
        if (grid.currentIndex().row() != target)
            throw std::runtime_error("the step did not reach the jump's row");
        m_boxes.throwIfShown();
        return cost;
    };
    m_turns.run(state, jumpFromTop, stepToTarget).reportCpu(state);
}

// The jump from the first row and first column, in the window's list and in the raw window's.
void WindowBenchmarks::jumpAgainstRaw(benchmark::State& state, int key)
{
    RawListWindow& raw = rawWindow();
    TDBGrid& grid = m_form->DBGrid1;
    const Qt::KeyboardModifiers modifiers = key == Qt::Key_End ? Qt::ControlModifier : Qt::NoModifier;
    const auto jumpIn = [&](QAbstractItemView& list) {
        return [&] {
            list.setCurrentIndex(list.model()->index(0, 0));
            settle();
            return costOf([&] {
                QTest::keyClick(&list, Qt::Key(key), modifiers);
                settle();
            });
        };
    };
    m_turns.run(state, jumpIn(grid), jumpIn(raw.list)).reportCpu(state);
    m_boxes.throwIfShown();
    raw.throwIfFailed();
    if (grid.currentIndex().row() != raw.list.currentIndex().row())
        throw std::runtime_error("the jumps went to different rows");
}

void WindowBenchmarks::registerAll(int moveCount)
{
    auto add = [this](const char* name, std::function<void(benchmark::State&)> body) {
        return benchmark::RegisterBenchmark(name, [this, body](benchmark::State& state) {
                   guarded(state, [&] { body(state); });
               })
            ->Unit(benchmark::kMillisecond)
            ->UseManualTime();
    };
    add("window/open", [this](benchmark::State& s) { open(s); })->Iterations(3);
    add("window/move DBGrid1→DBMemo1", [this, moveCount](benchmark::State& s) { moves(s, 0, moveCount); })->Iterations(1);
    add("window/move DBGrid2→DBMemo2", [this, moveCount](benchmark::State& s) { moves(s, 1, moveCount); })->Iterations(1);
    const std::pair<const char*, Arranged> arrangements[] = {{"window/move against a raw window", Arranged::AsLoaded},
                                                             {"window/move sorted against a raw window", Arranged::Sorted},
                                                             {"window/move filtered against a raw window", Arranged::Filtered}};
    for (const auto& [name, arranged] : arrangements) {
        add(name, [this, moveCount, arranged = arranged](benchmark::State& s) { movesAgainstRaw(s, arranged, moveCount); })
            ->Iterations(1);
    }
    // Reading a long list's rows writes hundreds of megabytes: the paint after it finds no
    // code or data of its own in the processor's caches. The first figure shows that whole
    // cost, the second what the rows cost the paint itself.
    add("grid/first paint against 100 rows", [this](benchmark::State& s) { firstPaint(s, 5, false); })->Iterations(1);
    add("grid/first paint against 100 rows after as much memory written",
        [this](benchmark::State& s) { firstPaint(s, 5, true); })
        ->Iterations(1);
    // A jump scrolls and so repaints rows that a step within the page does not: Ctrl+End
    // every row in view, Page Down from the first row the one or two rows it scrolls into
    // view. The first figure of each shows that whole cost, the second what the jump adds.
    add("grid/Ctrl+End against one step", [this](benchmark::State& s) { jump(s, Qt::Key_End, false); })
        ->Iterations(20);
    add("grid/Ctrl+End against one step and its page painted",
        [this](benchmark::State& s) { jump(s, Qt::Key_End, true); })
        ->Iterations(20);
    add("grid/Ctrl+End against a raw window", [this](benchmark::State& s) { jumpAgainstRaw(s, Qt::Key_End); })
        ->Iterations(20);
    add("grid/Page Down against a raw window", [this](benchmark::State& s) { jumpAgainstRaw(s, Qt::Key_PageDown); })
        ->Iterations(20);
    add("grid/Page Down against one step", [this](benchmark::State& s) { jump(s, Qt::Key_PageDown, false); })
        ->Iterations(20);
    add("grid/Page Down against one step and its rows painted",
        [this](benchmark::State& s) { jump(s, Qt::Key_PageDown, true); })
        ->Iterations(20);
}
