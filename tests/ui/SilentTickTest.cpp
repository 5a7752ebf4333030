// After a failed reconnect, a server that accepts connections and never answers: each tick's
// connect waits out its whole time-out, and the window answers meanwhile.
#include "TcpRelay.h"
#include "UiTest.h"

#include <QCloseEvent>
#include <QTest>
#include <QTimer>

namespace {

using namespace std::chrono_literals;
using std::chrono::steady_clock;

long long milliseconds(steady_clock::duration d)
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(d).count();
}

} // namespace

class SilentTickTest : public OwnClusterTest<UiTest> {
protected:
    void SetUp() override
    {
        UiTest::SetUp();
        sql("INSERT INTO tovra_2007_nav_szamla_kuldes (kod) VALUES (1), (2);");
    }

    // A loaded window whose move found the server gone and failed its reconnect, after which
    // the server's port accepts and stays silent.
    std::unique_ptr<TForm1> windowAfterAFailedReconnect(int connectTimeout, const ViewSettings& view = {})
    {
        ConnectionSettings s = clusterSettings();
        s.ConnectTimeout = connectTimeout;
        auto form = std::make_unique<TForm1>(s, seams.seams, view);
        form->show();
        form->onTick();
        own.stop();
        form->DBGrid1.setFocus();
        QTest::keyClick(&form->DBGrid1, Qt::Key_Down);
        EXPECT_EQ(errors(), "PingServer error!");
        silent = std::make_unique<SilentServer>(own.port());
        return form;
    }

    QString timedOut() const
    {
        return QStringLiteral("SQL Error: connection to server at \"127.0.0.1\", port %1 failed: timeout expired")
            .arg(own.port());
    }

    std::string errors() const { return seams.boxes.errors.join(u'\n').toStdString(); }

    std::unique_ptr<SilentServer> silent;
};

// A probe timer every 10 ms: the time in gaps of more than 100 ms between its turns is the
// time the window stood still.
TEST_F(SilentTickTest, WindowAnswersWhileTheTicksConnectsWait)
{
    auto form = windowAfterAFailedReconnect(2);
    steady_clock::duration still{};
    auto last = steady_clock::now();
    QTimer probe;
    probe.setTimerType(Qt::PreciseTimer);
    QObject::connect(&probe, &QTimer::timeout, [&] {
        const auto now = steady_clock::now();
        if (now - last > 100ms)
            still += now - last;
        last = now;
    });
    probe.start(10);
    const auto start = steady_clock::now();
    QTest::qWait(6000);
    const auto total = steady_clock::now() - start;

    EXPECT_LT(milliseconds(still), milliseconds(total) / 2) << "of " << milliseconds(total) << " ms";
    // The ticks went on trying, one at a time, and said what failed as before.
    QStringList ticks = seams.boxes.errors.mid(1);
    EXPECT_GE(ticks.size(), 2);
    EXPECT_EQ(ticks.count(timedOut()), ticks.size()) << ticks.join(u'\n').toStdString();
}

// Keys pressed while a tick's connect waits start nothing: F5's reload would connect again
// on the connection that is still connecting.
TEST_F(SilentTickTest, KeysWhileATicksConnectWaitsStartNothing)
{
    ViewSettings extras;
    extras.Extras = true;
    auto form = windowAfterAFailedReconnect(2, extras);
    // The keys go in once the silent server holds the tick's connection, whenever the tick
    // came; until that connect has failed, no other connection may reach the server.
    int clients = 0;
    bool pressed = false;
    QTimer keys;
    QObject::connect(&keys, &QTimer::timeout, [&] {
        if (seams.boxes.errors.size() > 1 || !silent->waitForClient(0))
            return;
        ++clients;
        if (pressed)
            return;
        pressed = true;
        QTest::keyClick(&form->DBGrid1, Qt::Key_F5);
        QTest::keyClick(&form->DBGrid1, Qt::Key_Down);
    });
    keys.start(10);
    ASSERT_TRUE(QTest::qWaitFor([&] { return seams.boxes.errors.size() > 1; }, 20000)) << errors();
    EXPECT_TRUE(pressed);
    EXPECT_EQ(clients, 1);
    EXPECT_EQ(errors(), "PingServer error!\n" + timedOut().toStdString());
}

// The window manager's close while a tick's connect waits ends the event loop at once, and no
// box follows it.
TEST_F(SilentTickTest, CloseDuringATicksConnectEndsTheProgramAtOnce)
{
    auto form = windowAfterAFailedReconnect(6);
    steady_clock::time_point closed{};
    QTimer close;
    close.setSingleShot(true);
    QObject::connect(&close, &QTimer::timeout, [&] {
        closed = steady_clock::now();
        QCoreApplication::postEvent(form->windowHandle(), new QCloseEvent);
    });
    close.start(1500); // the first tick is due at once, and its connect waits 6 s
    QTimer giveUp;
    giveUp.setSingleShot(true);
    QObject::connect(&giveUp, &QTimer::timeout, [] { QCoreApplication::exit(1); });
    giveUp.start(20000);

    const int code = QApplication::exec();
    const auto ended = steady_clock::now();
    EXPECT_EQ(code, 0) << "the close did not end the loop";
    ASSERT_NE(closed, steady_clock::time_point{});
    EXPECT_LT(milliseconds(ended - closed), 2000);
    EXPECT_FALSE(form->isVisible());
    EXPECT_EQ(errors(), "PingServer error!");
}
