// A server that accepts connections and never answers, and requests to stop: no wait for the
// server outlasts its limit or a stop request.
#include "CheckRig.h"
#include "db/DbError.h"
#include "platform/HostLookup.h"
#include "platform/Stop.h"
#include "Thrown.h"

#include <csignal>
#include <future>
#include <gtest/gtest.h>

namespace {

using namespace std::chrono_literals;
using std::chrono::steady_clock;

} // namespace

TEST(SilentServer, ConnectFailsAtItsTimeOutWithLibpqsWords)
{
    SilentServer silent;
    TZConnection connection;
    connection.HostName = "127.0.0.1";
    connection.Port = silent.port();
    connection.ConnectTimeout = 300ms;
    const auto start = steady_clock::now();
    const std::string message = thrownText<SqlError>([&] { connection.Connect(); });
    const auto took = steady_clock::now() - start;
    EXPECT_EQ(message, "SQL Error: connection to server at \"127.0.0.1\", port " + std::to_string(silent.port())
                           + " failed: timeout expired");
    EXPECT_GE(took, 300ms);
    EXPECT_LT(took, 2s);
    EXPECT_FALSE(connection.Connected());
}

// The last attempt of the cycle gets only what is left of the cycle's time, however long
// the connect time-out is.
TEST(SilentServer, ReconnectCycleEndsWithinItsTime)
{
    SilentServer silent;
    QTemporaryDir temp;
    SystemClock clock;
    ConnectionCheck check(clock, ConnectionLog(temp.filePath("verolita.TMP"), "ZConnection1_debug.txt"));
    TZConnection connection;
    connection.HostName = "127.0.0.1";
    connection.Port = silent.port();
    connection.setConnectionCheck(&check);
    Queries q{connection};
    q.ZQuery3.PingServerTimeout = 1;

    const auto start = steady_clock::now();
    EXPECT_EQ(thrownText<EPingServerError>([&] { q.ZQuery3.Open(); }), "PingServer error!");
    const auto took = steady_clock::now() - start;
    EXPECT_GE(took, 1s);
    EXPECT_LT(took, 3s) << "an attempt outlasted the cycle";
}

// Once SIGTERM has come, a connect to a server that never answers and the cycle's pause
// end at once, and so does every later wait.
TEST(StopRequest, EndsAConnectAndAPauseAtOnce)
{
    SilentServer silent;
    TZConnection connection;
    connection.HostName = "127.0.0.1";
    connection.Port = silent.port();
    ASSERT_GE(platform::catchStopRequests(), 0);
    std::raise(SIGTERM);
    const auto start = steady_clock::now();
    EXPECT_THROW(connection.Connect(), StopRequested);
    SystemClock clock;
    EXPECT_THROW(clock.sleepFor(10s), StopRequested);
    EXPECT_LT(steady_clock::now() - start, 1s);
    EXPECT_FALSE(connection.Connected());
    platform::releaseStopRequests();
    EXPECT_EQ(platform::waitUntil(steady_clock::now() + 10ms), platform::Wait::TimedOut) << "released";
}

// A resolver that does not answer (a name server that is gone) holds a connect no longer than
// its time-out, or a stop request.
TEST(SilentResolver, EndsAtTheConnectTimeOutAndAtAStopRequest)
{
    std::promise<void> answer;
    std::shared_future<void> answered = answer.get_future().share();
    TZConnection connection;
    connection.HostName = "db.example";
    connection.Port = 5432;
    connection.ConnectTimeout = 300ms;
    connection.resolver = [answered](const std::string&) {
        answered.wait_for(5s); // bounded, so that a lookup made in line fails the test instead of hanging it
        return platform::HostAddresses{{}, "no answer"};
    };

    auto start = steady_clock::now();
    EXPECT_EQ(thrownText<SqlError>([&] { connection.Connect(); }),
              "SQL Error: connection to server at \"db.example\", port 5432 failed: timeout expired");
    EXPECT_GE(steady_clock::now() - start, 300ms);
    EXPECT_LT(steady_clock::now() - start, 1s);

    connection.ConnectTimeout = 10s;
    ASSERT_GE(platform::catchStopRequests(), 0);
    std::raise(SIGTERM);
    start = steady_clock::now();
    EXPECT_THROW(connection.Connect(), StopRequested);
    EXPECT_LT(steady_clock::now() - start, 1s);
    platform::releaseStopRequests();
    EXPECT_FALSE(connection.Connected());
    answer.set_value(); // the lookups given up on end by themselves
}
