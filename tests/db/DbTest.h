// A connection with the program's four queries against a clean copy of the tables.
#pragma once

#include "ClusterTest.h"
#include "db/Queries.h"
#include "db/TZConnection.h"

class DbTest : public ClusterTest {
protected:
    void SetUp() override
    {
        ClusterTest::SetUp();
        cluster().configure(conn);
    }

    TZConnection conn;
    Queries q{conn}; // declared after the connection, so closed before it
};
