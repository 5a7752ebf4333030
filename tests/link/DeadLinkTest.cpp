// A link that dies while a statement waits on the server: its packets are dropped, so neither
// end's system answers any more, as when a VPN drops or a cable is pulled. TCP keepalives find
// it, and the statement ends with libpq's error through the usual paths; a slow statement on a
// live server is waited for. The cluster and the window live in a network of the binary's own.
#include "OwnNetwork.h"
#include "platform/Stop.h"
#include "TableLock.h"
#include "UiTest.h"

#include <QTest>
#include <atomic>
#include <csignal>
#include <functional>
#include <memory>
#include <thread>
#include <unistd.h>

namespace {

using namespace std::chrono_literals;
using std::chrono::steady_clock;

const char* const submissions = "tovra_2007_nav_szamla_kuldes";
const char* const deadLinkError = "SQL Error: could not receive data from server: Connection timed out";

long long seconds(steady_clock::duration d) { return std::chrono::duration_cast<std::chrono::seconds>(d).count(); }

} // namespace

class DeadLinkTest : public UiTest {
protected:
    void SetUp() override
    {
        if (!ownNetworkProblem().empty())
            GTEST_SKIP() << "no network of the test's own to drop packets in: " << ownNetworkProblem();
        UiTest::SetUp();
        sql("INSERT INTO tovra_2007_nav_szamla_kuldes (kod, inv_stat_response) VALUES"
            " (1, 'egy'), (2, 'kettő'), (3, 'három');"
            "INSERT INTO tovra_2007_nav_hiba (kod, hiba) VALUES (7, 'hét');");
    }

    // The smallest keepalives that still go through their whole logic: a dead link is found
    // about 1 + 3 × 1 seconds after the last packet.
    ConnectionSettings quickKeepalives()
    {
        ConnectionSettings s = clusterSettings();
        s.KeepalivesIdle = 1;
        s.KeepalivesInterval = 1;
        s.KeepalivesCount = 3;
        return s;
    }

    std::unique_ptr<TForm1> shownForm(const ConnectionSettings& settings, const ViewSettings& view = {})
    {
        auto form = std::make_unique<TForm1>(settings, seams.seams, view);
        form->show();
        return form;
    }

    // Runs `statement`, which sends a statement on the submissions that a lock holds on the
    // server for `hold`; with `dropLink`, the link's packets are dropped as soon as the server
    // holds it and its system has acknowledged it, the keepalives' case. Returns how long
    // `statement` took. One still running after 30 s is ended as a request to stop ends it, so
    // that a statement nothing ends fails the test instead of hanging it.
    steady_clock::duration timed(const std::function<void()>& statement, std::chrono::seconds hold, bool dropLink)
    {
        EXPECT_GE(platform::catchStopRequests(), 0);
        std::atomic<bool> done{false};
        bool held = false;
        bool acknowledged = !dropLink;
        steady_clock::duration took{};
        {
            TableLock lock(cluster(), submissions, hold);
            std::thread watcher([&] {
                held = lock.waitForWaiter();
                if (held && dropLink) {
                    acknowledged = waitForAcknowledged(cluster().port(), 2s);
                    m_dropped = std::make_unique<DroppedLink>(cluster().port());
                }
                for (const auto end = steady_clock::now() + 30s; !done && steady_clock::now() < end;)
                    std::this_thread::sleep_for(50ms);
                if (!done)
                    ::kill(::getpid(), SIGTERM);
            });
            const auto start = steady_clock::now();
            statement();
            took = steady_clock::now() - start;
            done = true;
            watcher.join();
        }
        platform::releaseStopRequests();
        EXPECT_TRUE(held) << "the statement never reached the server";
        EXPECT_TRUE(acknowledged) << "the link died with the statement unacknowledged, which keepalives cannot find";
        EXPECT_LT(seconds(took), 30) << "nothing ended the statement on the dead link";
        return took;
    }

    void letPacketsThrough() { m_dropped.reset(); }
    std::string errors() const { return seams.boxes.errors.join(u'\n').toStdString(); }

    std::unique_ptr<DroppedLink> m_dropped;
};

TEST_F(DeadLinkTest, StatementEndsWithLibpqsErrorAndTheProgramRecoversWhenPacketsFlowAgain)
{
    struct Row {
        const char* name;
        ViewSettings view;
        std::function<void(TForm1&)> before;    // with the link alive
        std::function<void(TForm1&)> statement; // what the dying link holds
        std::function<void(TForm1&)> recover;   // once packets flow again
        const char* pane;                       // tab 1's pane after recovering
    } rows[] = {
        {"the list's statement at the tick", {}, [](TForm1&) {}, [](TForm1& f) { f.onTick(); },
         [](TForm1& f) { f.onTick(); }, "egy"},
        {"a detail after a move", {}, [](TForm1& f) { f.onTick(); f.DBGrid1.setFocus(); },
         [](TForm1& f) { QTest::keyClick(&f.DBGrid1, Qt::Key_Down); },
         [](TForm1& f) { QTest::keyClick(&f.DBGrid1, Qt::Key_Down); }, "három"},
        {"the list's automatic refresh", [] { ViewSettings v; v.RefreshSeconds = 3600; return v; }(),
         [](TForm1& f) { f.onTick(); }, [](TForm1& f) { f.listTools1->autoRefresh(); },
         [](TForm1& f) { f.onTick(); }, "egy"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        seams.boxes.errors.clear();
        auto form = shownForm(quickKeepalives(), row.view);
        row.before(*form);
        ASSERT_EQ(errors(), "");

        const auto took = timed([&] { row.statement(*form); }, 3s, true);
        EXPECT_LT(seconds(took), 25);
        EXPECT_EQ(errors(), deadLinkError);

        letPacketsThrough();
        row.recover(*form);
        EXPECT_EQ(errors(), deadLinkError) << "nothing more after recovering";
        EXPECT_TRUE(form->ZQuery1.Active());
        EXPECT_EQ(form->DBGrid1.model()->rowCount(), 3);
        EXPECT_EQ(form->DBMemo1.toPlainText(), QString::fromUtf8(row.pane));
        EXPECT_TRUE(form->ZQuery3.Active());
    }
}

// The defaults' own timing: real waits of about 20 seconds each, run with the slow tests.
using LinkDefaults = DeadLinkTest;

TEST_F(LinkDefaults, DeadLinkEndsTheListsStatementWithinTwentyFiveSeconds)
{
    auto form = shownForm(clusterSettings());
    const auto took = timed([&] { form->onTick(); }, 3s, true);
    EXPECT_EQ(errors(), deadLinkError);
    EXPECT_GE(seconds(took), 10) << "found before the first probe was due";
    EXPECT_LT(seconds(took), 25);
}

TEST_F(LinkDefaults, StatementHeldByALockOnALiveServerIsWaitedFor)
{
    auto form = shownForm(clusterSettings());
    const auto took = timed([&] { form->onTick(); }, 22s, false);
    EXPECT_GE(seconds(took), 20);
    EXPECT_EQ(errors(), "");
    EXPECT_EQ(form->DBGrid1.model()->rowCount(), 3);
    EXPECT_EQ(form->DBMemo1.toPlainText(), QStringLiteral("egy"));
}
