// The ping limit at its real length: a link that stops answering holds an open 20 seconds.
#include "CheckRig.h"

#include <gtest/gtest.h>

TEST(ConnectionCheckRealTime, StalledLinkIsGivenUpAfterTwentySeconds)
{
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(openAfterLinkStalls(CheckLimits{}),
              QStringList({"Ping timeout (>20sec)", "Reconnect cycle starting now.",
                           "The reconnection process was successful."}));
    const auto waited = std::chrono::steady_clock::now() - start;
    EXPECT_GE(waited, std::chrono::seconds(20));
    EXPECT_LT(waited, std::chrono::seconds(25)) << "the ping must not wait for the system's TCP time-out";
}
