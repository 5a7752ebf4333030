// A connection with the program's four queries against a clean copy of the tables.
#pragma once

#include "Queries.h"
#include "TZConnection.h"
#include "TestCluster.h"

#include <gtest/gtest.h>

class DbTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        cluster().resetDatabase();
        cluster().configure(conn);
    }

    virtual TestCluster& cluster() { return sharedCluster(); }
    void sql(const std::string& statements) { cluster().superuserExec(statements); }
    StatementLog::Mark mark() { return cluster().log().mark(); }
    // What the program's sessions sent since `m`.
    std::vector<Sent> sentSince(StatementLog::Mark m) { return sentBy(cluster().log().since(m), cluster().loginUser()); }

    TZConnection conn;
    Queries q{conn}; // declared after the connection, so closed before it
};
