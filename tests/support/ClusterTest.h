// Tests against a real server: the binary's shared cluster, or one of the test's own.
#pragma once

#include "Settings.h"
#include "TestCluster.h"

#include <gtest/gtest.h>

class ClusterTest : public ::testing::Test {
protected:
    void SetUp() override { cluster().resetDatabase(); }

    virtual TestCluster& cluster() { return sharedCluster(); }
    void sql(const std::string& statements) { cluster().superuserExec(statements); }
    StatementLog::Mark mark() { return cluster().log().mark(); }
    // What the program's sessions sent since `m`.
    std::vector<Sent> sentSince(StatementLog::Mark m) { return sentBy(cluster().log().since(m), cluster().loginUser()); }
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
