// The ping limit at its real length: a link that stops answering holds an open 20 seconds.
#include "CheckRig.h"

#include <gtest/gtest.h>

TEST(ConnectionCheckRealTime, StalledLinkIsGivenUpAfterTwentySeconds)
{
    // Only the open after the stall is timed: starting the cluster can take seconds on a busy machine.
    std::chrono::steady_clock::duration waited{};
    EXPECT_EQ(openAfterLinkStalls(CheckLimits{}, &waited),
              QStringList({"Ping timeout (>20sec)", "Reconnect cycle starting now.",
                           "The reconnection process was successful."}));
    EXPECT_GE(waited, std::chrono::seconds(20));
    EXPECT_LT(waited, std::chrono::seconds(25)) << "the ping must not wait for the system's TCP time-out";
}
