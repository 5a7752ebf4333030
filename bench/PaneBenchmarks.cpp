#include "PaneBenchmarks.h"

#include "app/Unit1.h"
#include "db/PgHandles.h"
#include "Events.h"
#include "Failures.h"
#include "HeapUsage.h"
#include "InTurns.h"
#include "settings/Settings.h"
#include "TestCluster.h"
#include "textview/CharWidths.h"

#include <QAbstractItemModel>
#include <QAccessible>
#include <QCoreApplication>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <QTest>
#include <QTextLayout>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>

namespace {

const int movedRows = 200;
const int longKod = 100001;  // one line just under 16 MiB
const int shortKod = 100002; // one line of 4 kB

// The status answers as the sending program stores them: one line of XML. Row `g`'s answer
// is a little under `bytes` long.
std::string answerSql(const std::string& g, const std::string& bytes)
{
    const std::string result = "('<processingResult><index>' || " + g
        + " || '</index><invoiceStatus>DONE</invoiceStatus><businessValidationMessages><validationResultCode>"
          "WARN</validationResultCode><message>A számla kelte régebbi a beküldés napjánál.</message>"
          "</businessValidationMessages></processingResult>')";
    return "'<?xml version=\"1.0\" encoding=\"UTF-8\"?><QueryTransactionStatusResponse "
           "xmlns=\"http://schemas.nav.gov.hu/OSA/3.0/api\"><header><requestId>P' || "
        + g + " || '</requestId></header><result><funcCode>OK</funcCode></result><processingResults>' || repeat("
        + result + ", (" + bytes + " - 300) / octet_length(" + result
        + ")) || '</processingResults></QueryTransactionStatusResponse>'";
}

struct Rig {
    TestCluster cluster;
    QTemporaryDir temp;
    SystemClock clock;
    struct : ErrorBoxes {
        void showError(const QString&) override {}
        void showFatal(const QString&, const QString&) override {}
    } boxes;
    ConnectionCheck check{clock, ConnectionLog(temp.filePath("verolita.TMP"), "ZConnection1_debug.txt")};
    AppSeams seams{boxes, check};

    Rig()
    {
        cluster.start();
        cluster.resetDatabase();
        cluster.superuserExec(
            "INSERT INTO tovra_2007_nav_szamla_kuldes (kod, query_timestamp, inv_stat_response)"
            " SELECT g, timestamp '2024-01-01' + g * interval '1 minute', " + answerSql("g", "4096")
            + " FROM generate_series(1, " + std::to_string(movedRows) + ") g;"
            "INSERT INTO tovra_2007_nav_szamla_kuldes (kod, inv_stat_response) VALUES ("
            + std::to_string(longKod) + ", " + answerSql("0", std::to_string(16 * 1024 * 1024 - 1000)) + "), ("
            + std::to_string(shortKod) + ", " + answerSql("0", "4096") + ");");
    }
};

Rig& rig()
{
    static Rig instance;
    return instance;
}

// A query of the answers of the given rows, in the order given, and a pane showing it.
struct Pane {
    TZConnection connection{"ZConnection9"};
    TZQuery query;
    TIntegerField kod{query, "kod"};
    TBlobField answer{query, "inv_stat_response"};
    TDataSource source{query};
    TDBMemo memo{nullptr, TDBMemo::LineBreaks::Convert, defaultMemoCapacity};

    explicit Pane(const std::string& kods)
        : query(connection, "ZQuery9",
                {"SELECT kod, inv_stat_response FROM tovra_2007_nav_szamla_kuldes WHERE kod IN (" + kods
                 + ") ORDER BY kod"})
    {
        rig().cluster.configure(connection);
        connection.Connect();
        query.PingServerBeforeOpen = false;
        memo.resize(616, 221);
        memo.show();
        if (!QTest::qWaitForWindowExposed(&memo))
            throw std::runtime_error("the pane was not shown");
    }
    void attach() { memo.setDataSource(&source, "inv_stat_response"); }
    void paint() { memo.viewport()->repaint(); }
    void settle()
    {
        for (int i = 0; i < 20; ++i)
            QCoreApplication::processEvents();
    }
};

InTurns turns;

// The least that any program showing a text does with all of it: its bytes read once, by one
// search through them for line feeds.
qsizetype lineFeeds(const QByteArray& bytes)
{
    qsizetype count = 0;
    const char* const end = bytes.constData() + bytes.size();
    for (const char* p = bytes.constData(); (p = static_cast<const char*>(std::memchr(p, '\n', size_t(end - p)))); ++p)
        ++count;
    return count;
}

// With `readToo` the 4 kB side also reads the 16 MiB answer once (lineFeeds()): what the long
// answer's fill does beyond that is the pane's own.
template <bool readToo>
void fillAndPaint(benchmark::State& state)
{
    Pane pane("1, " + std::to_string(longKod) + ", " + std::to_string(shortKod));
    pane.query.Open();
    pane.query.MoveTo(1);
    const QByteArray longAnswer = pane.answer.AsBytesRef(); // the query's own bytes
    pane.attach();
    // Row 1 holds the 16 MiB answer, row 2 the 4 kB one. Each side starts from row 0, untimed,
    // so that its timed move fills the pane: a move to the row already current does nothing.
    // The events a fill leaves (the search for the lines below a long one, in steps between
    // events) are handled in its time; `painted` is the time until the first paint.
    double paintedMs[2] = {0, 0};
    const auto fillFromFirst = [&](int row) {
        return [&pane, &paintedMs, &longAnswer, row] {
            pane.query.MoveTo(0);
            pane.paint();
            drainEvents();
            return costOf([&] {
                paintedMs[row - 1] += costOf([&] {
                    pane.query.MoveTo(row);
                    pane.paint();
                }).wallMs;
                drainEvents();
                if (readToo && row == 2)
                    benchmark::DoNotOptimize(lineFeeds(longAnswer));
            });
        };
    };
    turns.run(state, fillFromFirst(1), fillFromFirst(2));
    if (!readToo) {
        state.counters["painted_ms"] = paintedMs[0] / double(state.iterations());
        state.counters["raw_painted_ms"] = paintedMs[1] / double(state.iterations());
    }
}

// A pane holding the 16 MiB answer and one holding the 4 kB answer, both shown and settled.
struct TwoPanes {
    Pane large{std::to_string(longKod)};
    Pane small{std::to_string(shortKod)};

    TwoPanes()
    {
        for (Pane* pane : {&large, &small}) {
            pane->query.Open();
            pane->attach();
            pane->paint();
            pane->settle();
        }
    }
};

void click(benchmark::State& state)
{
    TwoPanes panes;
    int place = 0;
    auto clickIn = [&](Pane& pane) {
        QTest::mouseClick(pane.memo.viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(place % 2 ? 300 : 100, 10));
        pane.paint();
    };
    turns.run(state, [&] { clickIn(panes.large); }, [&] { clickIn(panes.small), ++place; });
}

// What a screen reader asks of a pane whose text was just set, at the cursor and the top: its
// offsets are counted again, and no further than asked.
void accessibleRead(benchmark::State& state)
{
    TwoPanes panes;
    auto read = [](Pane& pane) {
        pane.memo.setUtf8(pane.answer.AsBytesRef());
        QAccessibleTextInterface* text = QAccessible::queryAccessibleInterface(&pane.memo)->textInterface();
        int start = 0, end = 0;
        const int cursor = text->cursorPosition();
        benchmark::DoNotOptimize(text->textAtOffset(cursor, QAccessible::WordBoundary, &start, &end));
        benchmark::DoNotOptimize(text->textAtOffset(cursor, QAccessible::CharBoundary, &start, &end));
        benchmark::DoNotOptimize(text->characterRect(cursor));
        benchmark::DoNotOptimize(text->text(0, 200));
        benchmark::DoNotOptimize(text->offsetAtPoint(pane.memo.viewport()->mapToGlobal(QPoint(300, 10))));
    };
    turns.run(state, [&] { read(panes.large); }, [&] { read(panes.small); });
}

void memory(benchmark::State& state)
{
    for (auto _ : state) {
        Pane pane(std::to_string(longKod));
        pane.query.Open();
        const long long opened = heapInUse();
        pane.attach();
        pane.paint();
        pane.settle();
        const long long shown = heapInUse();
        state.SetIterationTime(1e-3);
        state.counters["held"] = double(shown - opened);
        const qsizetype size = pane.answer.AsBytes().size();
        if (size > defaultMemoCapacity) {
            state.SkipWithError("the answer is over the pane's capacity");
            return;
        }
        state.counters["raw_held"] = double(size); // the answer's own size
    }
}

// Lays out and draws, as one line each, the characters of `answer` that a pane of that size
// shows: the start of each line that fits, each of its characters that starts within the width.
// (The font's average width would undercount them: markup's characters are narrower.)
void layOutShown(const QByteArray& answer, const QFont& font, CharWidths& widths, QImage& image)
{
    const int lines = int(image.height() / QFontMetricsF(font).lineSpacing()) + 1;
    QPainter painter(&image);
    painter.fillRect(image.rect(), Qt::white);
    qsizetype from = 0;
    for (int line = 0; line < lines && from <= answer.size(); ++line) {
        qsizetype end = answer.indexOf('\n', from);
        if (end < 0)
            end = answer.size();
        // No character is narrower than a pixel.
        QString text = QString::fromUtf8(answer.mid(from, std::min<qsizetype>(end - from, image.width())));
        text.truncate(widths.charsToFill(text, image.width() - 4));
        QTextLayout layout(text, font);
        layout.beginLayout();
        QTextLine textLine = layout.createLine();
        textLine.setLeadingIncluded(true);
        layout.endLayout();
        layout.draw(&painter, QPointF(4, 4 + line * textLine.height()));
        from = end + 1;
    }
}

// A row move against the baseline. With `listMoveToo` the baseline also moves the list a row,
// its query following with the pane's reload switched off: what the move does beyond that
// baseline is the pane's and its query's alone.
void rowMove(benchmark::State& state, bool listMoveToo)
{
    Rig& r = rig();
    TForm1 form(r.cluster.settings(), r.seams);
    form.show();
    if (!QTest::qWaitForWindowExposed(&form)) {
        state.SkipWithError("the window was not shown");
        return;
    }
    form.onTick();
    QAbstractItemModel* model = form.DBGrid1.model();

    const std::string settings[] = {r.cluster.host(), std::to_string(r.cluster.port()), r.cluster.database(),
                                    r.cluster.loginUser(), r.cluster.loginPassword()};
    const char* keys[] = {"host", "port", "dbname", "user", "password", nullptr};
    const char* values[] = {settings[0].c_str(), settings[1].c_str(), settings[2].c_str(), settings[3].c_str(),
                            settings[4].c_str(), nullptr};
    pg::Conn raw(PQconnectdbParams(keys, values, 0));
    std::string statement = form.ZQuery2.statementText();
    statement.replace(statement.find(":kod"), 4, "$1");
    pg::Result prepared(PQprepare(raw.get(), "detail", statement.c_str(), 1, nullptr));
    if (PQresultStatus(prepared.get()) != PGRES_COMMAND_OK) {
        state.SkipWithError(PQerrorMessage(raw.get()));
        return;
    }
    QImage image(form.DBMemo1.viewport()->size(), QImage::Format_ARGB32_Premultiplied);
    CharWidths widths;
    widths.setFont(form.DBMemo1.font());

    // Each move goes a row down the list, the baseline's list move too, so that every move
    // scrolls the list alike.
    int row = 0;
    auto nextRow = [&] { return row = (row + 1) % movedRows; };
    // The pane is drawn as the raw side draws: into an image, without the window's flush.
    QImage shown(image.size(), QImage::Format_ARGB32_Premultiplied);
    auto move = [&] {
        form.DBGrid1.setCurrentIndex(model->index(listMoveToo ? nextRow() : row, 0));
        form.DBMemo1.viewport()->render(&shown);
    };
    auto rawMove = [&] {
        if (listMoveToo) {
            auto reload = std::exchange(form.ZQuery1.AfterScroll, nullptr);
            form.DBGrid1.setCurrentIndex(model->index(nextRow(), 0));
            form.ZQuery1.AfterScroll = std::move(reload);
        }
        pg::Result ping(PQexec(raw.get(), ""));
        const std::string kod = std::to_string(row + 1);
        const char* values[] = {kod.c_str()};
        pg::Result result(PQexecPrepared(raw.get(), "detail", 1, values, nullptr, nullptr, 0));
        layOutShown(QByteArray::fromRawData(PQgetvalue(result.get(), 0, 0), PQgetlength(result.get(), 0, 0)),
                    form.DBMemo1.font(), widths, image);
    };
    Tally tally;
    for (auto _ : state) {
        if (!listMoveToo)
            nextRow();
        const PairedCost cost = turns.pair(move, rawMove);
        state.SetIterationTime(cost.measured.wallMs / 1e3);
        tally.add(cost);
    }
    tally.reportMeans(state);
    tally.reportQuantiles(state);
}

// A pane that cannot be shown ends its benchmark with the reason instead of the whole run.
template <void (*Body)(benchmark::State&)>
void guardedPane(benchmark::State& state)
{
    guarded(state, [&] { Body(state); });
}

} // namespace

void registerPaneBenchmarks()
{
    benchmark::RegisterBenchmark("pane/fill_paint_16MiB_vs_4kB", guardedPane<fillAndPaint<false>>)
        ->Unit(benchmark::kMillisecond)->UseManualTime();
    benchmark::RegisterBenchmark("pane/fill_paint_16MiB_vs_4kB_and_a_16MiB_read", guardedPane<fillAndPaint<true>>)
        ->Unit(benchmark::kMillisecond)->UseManualTime();
    benchmark::RegisterBenchmark("pane/click_16MiB_vs_4kB", guardedPane<click>)
        ->Unit(benchmark::kMillisecond)->UseManualTime();
    benchmark::RegisterBenchmark("pane/accessible_read_16MiB_vs_4kB", guardedPane<accessibleRead>)
        ->Unit(benchmark::kMillisecond)->UseManualTime();
    benchmark::RegisterBenchmark("pane/row_move_4kB_vs_libpq_and_layout",
                                 [](benchmark::State& state) { rowMove(state, false); })
        ->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1000);
    benchmark::RegisterBenchmark("pane/row_move_4kB_vs_libpq_layout_and_list_move",
                                 [](benchmark::State& state) { rowMove(state, true); })
        ->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1000);
    benchmark::RegisterBenchmark("pane/memory_16MiB", guardedPane<memory>)->UseManualTime()->Iterations(1);
}
