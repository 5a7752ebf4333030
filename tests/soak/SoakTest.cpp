// The window under faults: it moves through both lists while the server is restarted, stopped
// and started, and while its sessions are killed at random moments. Seeded, so that a failing
// schedule can be run again (VEROLITA_SOAK_SEED); VEROLITA_SOAK_ROUNDS sets the length.
#include "UiTest.h"

#include "HeapUsage.h"

#include <QFile>
#include <QTest>
#include <atomic>
#include <cstdio>
#include <random>
#include <thread>

namespace {

int fromEnvironment(const char* name, int fallback)
{
    bool ok = false;
    const int value = qEnvironmentVariableIntValue(name, &ok);
    return ok ? value : fallback;
}

// Peak resident memory since the last reset, in KiB; the reset is the kernel's own.
long peakRssSinceReset()
{
    long peak = -1;
    if (FILE* status = std::fopen("/proc/self/status", "r")) {
        char line[256];
        while (std::fgets(line, sizeof line, status))
            if (std::sscanf(line, "VmHWM: %ld", &peak) == 1)
                break;
        std::fclose(status);
    }
    if (FILE* clear = std::fopen("/proc/self/clear_refs", "w")) {
        std::fputs("5", clear);
        std::fclose(clear);
    }
    return peak;
}

// Kills the program's sessions at random moments from its own thread, as an administrator's
// pg_terminate_backend would, until stopped.
class SessionKiller {
public:
    SessionKiller(const TestCluster& cluster, unsigned seed) : m_cluster(cluster), m_random(seed)
    {
        m_thread = std::thread([this] { run(); });
    }
    ~SessionKiller() { stop(); }

    void stop()
    {
        m_quit = true;
        if (m_thread.joinable())
            m_thread.join();
    }
    int kills() const { return m_kills; }

private:
    void run()
    {
        while (!m_quit) {
            std::this_thread::sleep_for(std::chrono::milliseconds(std::uniform_int_distribution(20, 400)(m_random)));
            try {
                m_cluster.superuserExec("SELECT pg_terminate_backend(pid) FROM pg_stat_activity"
                                        " WHERE usename = " + sqlLiteral(m_cluster.loginUser()));
                ++m_kills;
            } catch (const std::exception&) {
                // the server is down or restarting: nothing to kill this time
            }
        }
    }

    const TestCluster& m_cluster;
    std::mt19937 m_random;
    std::atomic<bool> m_quit{false};
    std::atomic<int> m_kills{0};
    std::thread m_thread;
};

const char* const checkMessages[] = {"Ping timeout (>20sec)", "Reconnect cycle starting now.",
                                     "* reconnect: Unsuccessful", "PingServer error!",
                                     "The reconnection process was successful."};

// A line of the check's log, "yyyy.MM.dd HH:mm:ss --- ZQueryN: TZQuery : message".
bool isCheckLine(const QByteArray& line)
{
    const qsizetype at = line.indexOf(": TZQuery : ");
    if (at < 0 || line.mid(20, 10) != "--- ZQuery")
        return false;
    const QByteArray message = line.mid(at + 12);
    return std::any_of(std::begin(checkMessages), std::end(checkMessages),
                       [&](const char* m) { return message == m; });
}

} // namespace

class SoakTest : public OwnClusterTest<UiTest> {
protected:
    void SetUp() override
    {
        UiTest::SetUp();
        // Enough rows that a result lost per round would show in the heap.
        sql("INSERT INTO tovra_2007_kliens_info (adoszam, nev)"
            " SELECT lpad(i::text, 8, '0') || '-2-41', 'Ügyfél ' || i FROM generate_series(1, 50) i;"
            "INSERT INTO tovra_2007_nav_szamla_kuldes (kod, adoszam, letrejott_datum, letrejott_ido,"
            " query_timestamp, bizonylatszam, fej_kod, invoice_status, inv_stat_response)"
            " SELECT i, lpad((i % 50 + 1)::text, 8, '0') || '-2-41', date '2024-01-01' + i % 365, time '08:00'"
            " + i * interval '1 minute', timestamp '2024-01-01' + i * interval '1 hour', 'SZ-' || i, i,"
            " 'DONE', '<r>' || repeat('válasz ', 300) || i || '</r>' FROM generate_series(1, 400) i;"
            "INSERT INTO tovra_2007_nav_hiba (kod, adoszam, esemeny_timestamp, nev, hiba)"
            " SELECT i, NULL, timestamp '2024-01-01' + i * interval '1 hour', 'Ügyfél', repeat('hiba ', 200) || i"
            " FROM generate_series(1, 300) i;");
    }

    // One random step of a user: a key in the current list, a tab change or a timer tick.
    void move(TForm1& form, std::mt19937& random)
    {
        static const Qt::Key keys[] = {Qt::Key_Down, Qt::Key_Down, Qt::Key_Down, Qt::Key_Up,
                                       Qt::Key_PageDown, Qt::Key_PageUp, Qt::Key_End, Qt::Key_Home};
        const int what = std::uniform_int_distribution(0, 19)(random);
        if (what == 0) {
            form.PageControl1.setCurrentIndex(1 - form.PageControl1.currentIndex());
        } else if (what == 1) {
            form.onTick();
        } else {
            TDBGrid& grid = form.PageControl1.currentIndex() == 0 ? form.DBGrid1 : form.DBGrid2;
            QTest::keyClick(&grid, keys[std::uniform_int_distribution<size_t>(0, std::size(keys) - 1)(random)]);
        }
        ++moves;
    }

    void moveMany(TForm1& form, std::mt19937& random, int count)
    {
        for (int i = 0; i < count; ++i)
            move(form, random);
    }

    // The timer brings both lists back once the server answers; false when it did not.
    bool reloaded(TForm1& form)
    {
        for (int tick = 0; tick < 20; ++tick) {
            form.onTick();
            if (form.ZQuery1.Active() && form.ZQuery3.Active())
                return form.ZQuery1.RecordCount() == 400 && form.ZQuery3.RecordCount() == 300;
            QTest::qWait(50);
        }
        return false;
    }

    int moves = 0;
};

TEST_F(SoakTest, WindowSurvivesRestartsStopsAndKilledSessions)
{
    const int rounds = fromEnvironment("VEROLITA_SOAK_ROUNDS", 6);
    const unsigned seed = unsigned(fromEnvironment("VEROLITA_SOAK_SEED", 20240305));
    std::printf("soak: seed %u, %d rounds\n", seed, rounds);
    std::mt19937 random(seed);

    // Each box is checked as it opens and only counted: a list of every message kept for the
    // end would itself grow the heap from round to round.
    int boxes = 0;
    seams.boxes.whileOpen = [&] {
        const QString error = seams.boxes.errors.takeLast();
        EXPECT_TRUE(error == QStringLiteral("PingServer error!") || error.startsWith(QStringLiteral("SQL Error: ")))
            << error.toStdString();
        ++boxes;
    };

    auto form = makeForm();
    form->show();
    ASSERT_TRUE(reloaded(*form));
    SessionKiller killer(own, seed + 1);

    int restarts = 0;
    std::vector<long long> heap;
    std::vector<long> peaks;
    peakRssSinceReset();
    for (int round = 1; round <= rounds; ++round) {
        moveMany(*form, random, std::uniform_int_distribution(5, 40)(random));
        switch (std::uniform_int_distribution(0, 2)(random)) {
        case 0: // restarted between two moves
            own.restart();
            break;
        case 1: // stopped: moves fail with the box, the ticks find it down, then it comes back
            own.stop();
            moveMany(*form, random, std::uniform_int_distribution(1, 10)(random));
            own.start();
            break;
        case 2: // stopped, and started again while a move's reconnect cycle waits
            own.stop();
            seams.clock.onSleep = [&, startAfter = std::uniform_int_distribution(1, 40)(random)](int sleeps) {
                if (sleeps % startAfter == 0 && !own.isRunning())
                    own.start();
            };
            for (int i = 0; i < 1000 && !own.isRunning(); ++i)
                move(*form, random);
            seams.clock.onSleep = nullptr;
            ASSERT_TRUE(own.isRunning()) << "no move waited in a reconnect cycle";
            break;
        }
        moveMany(*form, random, std::uniform_int_distribution(5, 40)(random));
        ASSERT_TRUE(reloaded(*form)) << "round " << round;
        ++restarts;
        // The same state at the end of every round: first rows, both panes loaded.
        form->PageControl1.setCurrentIndex(0);
        QTest::keyClick(&form->DBGrid1, Qt::Key_Home);
        QTest::keyClick(&form->DBGrid2, Qt::Key_Home);
        QTest::qWait(10); // what a running program's event loop does: deferred deletes among it
        heap.push_back(heapInUse());
        peaks.push_back(peakRssSinceReset());
        std::printf("soak: round %d: heap %lld KiB, peak RSS %ld KiB\n", round, heap.back() / 1024, peaks.back());
    }
    killer.stop();

    // Still answering: the lists reload and a move loads its pane.
    ASSERT_TRUE(reloaded(*form));
    QTest::keyClick(&form->DBGrid1, Qt::Key_Down);
    const int kod = form->ZQuery1.FieldByName("kod").AsInteger();
    EXPECT_TRUE(form->DBMemo1.toPlainText().endsWith(QStringLiteral(" %1</r>").arg(kod))) << kod;

    EXPECT_TRUE(seams.boxes.fatals.isEmpty());

    QFile log(seams.check.log().filePath());
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    int lines = 0, cycles = 0;
    for (const QByteArray& line : log.readAll().split('\n')) {
        if (line.isEmpty())
            continue;
        ++lines;
        cycles += line.endsWith("Reconnect cycle starting now.\r");
        EXPECT_TRUE(line.endsWith('\r') && isCheckLine(line.chopped(1))) << line.toStdString();
    }
    EXPECT_TRUE(transactionStatements(sentBy(own.log().all(), own.loginUser())).empty());

    std::printf("soak: rounds %d, restarts survived %d, sessions killed %d, reconnect cycles %d, boxes %d,"
                " log lines %d, moves %d\n",
                rounds, restarts, killer.kills(), cycles, boxes, lines, moves);

#ifndef __SANITIZE_ADDRESS__ // the sanitizers keep freed memory in quarantine
    // Flat from round to round once Qt's and libpq's caches are warm (after the second round).
    // The data is the same every round, and the rounds differ by about 1 KiB of Qt's and
    // malloc's bookkeeping (30 rounds: 25 KiB in all). A list's result kept per round adds
    // about 100 KiB, a session with its buffers 20 KiB or more: over the four rounds that the
    // short form compares, either passes 64 KiB.
    if (heap.size() > 2) {
        const long long warm = heap[1];
        const long long highest = *std::max_element(heap.begin() + 2, heap.end());
        EXPECT_LT(highest - warm, 64 * 1024) << "heap grew from " << warm << " to " << highest << " bytes";
    }
#endif
}
