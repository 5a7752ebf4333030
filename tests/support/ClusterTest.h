// Tests against a real server: the binary's shared cluster, or one of the test's own.
#pragma once

#include "settings/Settings.h"
#include "TestCluster.h"

#include <gtest/gtest.h>

#include <algorithm>

class ClusterTest : public ::testing::Test {
protected:
    void SetUp() override { cluster().resetDatabase(); }

    virtual TestCluster& cluster() { return sharedCluster(); }
    void sql(const std::string& statements) { cluster().superuserExec(statements); }
    StatementLog::Mark mark() { return cluster().log().mark(); }
    // What the window's sessions sent since `m`; the background reader of the answers is left out.
    std::vector<Sent> sentSince(StatementLog::Mark m) { return sentByApplication(m, {}); }
    // What the background reader of the answers sent since `m`.
    std::vector<Sent> readerSentSince(StatementLog::Mark m) { return sentByApplication(m, "verolita-answers"); }
    std::vector<Sent> sentByApplication(StatementLog::Mark m, const std::string& application)
    {
        std::vector<Sent> sent = sentBy(cluster().log().since(m), cluster().loginUser());
        sent.erase(std::remove_if(sent.begin(), sent.end(), [&](const Sent& s) { return s.application != application; }),
                   sent.end());
        return sent;
    }
    ConnectionSettings clusterSettings() { return cluster().settings(); }
};

// For tests that stop or restart the server: a cluster of their own, running before SetUp.
template <class Fixture>
class OwnClusterTest : public Fixture {
protected:
    OwnClusterTest() { own.start(); }
    TestCluster& cluster() override { return own; }

    TestCluster own;
};
