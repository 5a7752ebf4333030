// A statement that waits on the server (here for a lock that another session holds) is no
// reason to keep running when the program is asked to stop.
#include "db/DbError.h"
#include "db/Queries.h"
#include "db/TZConnection.h"
#include "platform/Stop.h"
#include "TableLock.h"
#include "TestCluster.h"

#include <csignal>
#include <functional>
#include <gtest/gtest.h>
#include <thread>
#include <unistd.h>

using namespace std::chrono_literals;

TEST(StopRequest, EndsAStatementThatWaitsOnTheServer)
{
    TestCluster& cluster = sharedCluster();
    cluster.resetDatabase();
    struct Row {
        const char* name;
        std::function<void(Queries&)> before; // what runs before the lock is taken
        std::function<void(Queries&)> open;
    } rows[] = {
        {"a list's statement", [](Queries&) {}, [](Queries& q) { q.ZQuery3.Open(); }},
        {"a detail's preparation", [](Queries&) {},
         [](Queries& q) {
             q.ZQuery4.ParamByName("kod").setAsInteger(1);
             q.ZQuery4.Open();
         }},
        {"a prepared execution",
         [](Queries& q) {
             q.ZQuery4.ParamByName("kod").setAsInteger(1);
             q.ZQuery4.Open();
             q.ZQuery4.Close();
         },
         [](Queries& q) { q.ZQuery4.Open(); }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        TZConnection connection;
        cluster.configure(connection);
        Queries q{connection};
        row.before(q);
        ASSERT_GE(platform::catchStopRequests(), 0);
        {
            TableLock lock(cluster, "tovra_2007_nav_hiba", 20s);
            std::chrono::steady_clock::time_point stopped;
            std::thread stopper([&] {
                EXPECT_TRUE(lock.waitForWaiter()) << "the statement never reached the lock";
                stopped = std::chrono::steady_clock::now();
                ::kill(::getpid(), SIGTERM);
            });
            EXPECT_THROW(row.open(q), StopRequested);
            const auto ended = std::chrono::steady_clock::now();
            connection.Disconnect(); // as the program's end does
            stopper.join();
            EXPECT_LT(ended - stopped, 2s) << "the statement was waited for";
        }
        platform::releaseStopRequests();
    }
}
