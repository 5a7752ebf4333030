// A throwaway PostgreSQL 15 cluster in a temp folder on a loopback port, removed on teardown.
#pragma once

#include "db/PgHandles.h"
#include "StatementLog.h"

#include <string>
#include <vector>

class TZConnection;
struct ConnectionSettings;

class TestCluster {
public:
    // Prepares the folder from the process's template (initdb'd once); call start() to run it.
    TestCluster();
    ~TestCluster();
    TestCluster(const TestCluster&) = delete;
    TestCluster& operator=(const TestCluster&) = delete;

    void start();
    void stop();    // fast shutdown: sessions are cut
    void restart(); // same port, same data
    bool isRunning() const { return m_running; }

    std::string host() const { return "127.0.0.1"; }
    int port() const { return m_port; }
    std::string database() const { return "Varholm_Data"; }
    std::string loginUser() const { return "VarholmUser"; }
    // A backslash and a single quote, so the connection string must escape both.
    std::string loginPassword() const { return "pa\\ss'word"; }

    // The settings for the login role, and a connection filled with them.
    ConnectionSettings settings() const;
    void configure(TZConnection& connection) const;

    // Runs SQL as the superuser over the unix socket; raises std::runtime_error on failure.
    void superuserExec(const std::string& sql, const std::string& database = "Varholm_Data") const;
    // A superuser session of the caller's own, over the unix socket.
    pg::Conn superuserSession(const std::string& database = "Varholm_Data") const;
    // Drops the three tables and creates them again from the program's schema, and
    // removes the settings tests put on the login role and the database.
    void resetDatabase() const;
    // Creates (afresh) a further database in the given server encoding with the program's
    // tables, readable by the login role.
    void createDatabase(const std::string& name, const std::string& encoding) const;

    // The server's log since start; lines are only appended, also across restarts.
    StatementLog& log() { return m_log; }

private:
    std::string m_folder;
    int m_port = 0;
    bool m_running = false;
    int m_guardPipe = -1; // its closing makes the guard process stop the server
    StatementLog m_log;
};

// One cluster per test binary, started on first use and stopped when the tests end.
TestCluster& sharedCluster();
// The shared cluster if a test started it, else nullptr.
TestCluster* runningSharedCluster();
void stopSharedCluster();

// A loopback port that nothing listens on at the moment.
int freeLoopbackPort();

// Quoting for SQL built in tests from values of their own.
std::string sqlLiteral(const std::string& value);
