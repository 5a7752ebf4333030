// The one database session that all queries share.
#pragma once

#include "db/ConnectionProperties.h"
#include "db/DbError.h"
#include "db/HostList.h"
#include "db/PgHandles.h"
#include "platform/Waits.h"

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

class TZQuery;
class ConnectionCheck;

enum class PingOutcome { Healthy, Failed, TimedOut };

// How long a ping may wait for the server before it counts as failed.
constexpr std::chrono::milliseconds defaultPingLimit{20000};

class TZConnection : public ConnectionProperties {
public:
    explicit TZConnection(std::string name = "ZConnection1");
    ~TZConnection();
    TZConnection(const TZConnection&) = delete;
    TZConnection& operator=(const TZConnection&) = delete;

    const std::string& Name() const { return m_name; }

    // How a connect waits for the server and for a host name's lookup.
    platform::SocketWait connectWait = platform::waitSocket;

    using Parameters = std::vector<std::pair<std::string, std::string>>;
    // The five keys, then client_encoding, then the link's keys that are set, and their values,
    // in order. A database that keeps bytes as given (SQL_ASCII) sends them unconverted.
    Parameters connectionParameters() const;
    // The same with the hosts as looked up: hostaddr follows host when there are addresses.
    Parameters connectionParameters(const HostList& hosts) const;
    // The settings' parameters, values quoted in libpq's connection-string syntax.
    std::string connectionString() const;
    static std::string conninfo(const Parameters& parameters);

    // Opens the session within ConnectTimeout, the host name's lookup included; raises
    // "SQL Error: ..." on failure, and StopRequested when the program is asked to stop meanwhile.
    void Connect();
    // The same within `limit`.
    void Connect(std::chrono::milliseconds limit);
    void Disconnect();
    bool Connected() const;

    // Sends the empty statement, resetting the session once if it does not answer.
    // A failed ping of a connected session disconnects it.
    bool PingServer();
    // The same, but gives up waiting for the server after `limit`.
    PingOutcome Ping(std::chrono::milliseconds limit);

    // How long closing the session waits for the server to release prepared statements.
    std::chrono::milliseconds releaseLimit{5000};

    // The check that runs before every open of this connection's queries (none: skipped).
    void setConnectionCheck(ConnectionCheck* check) { m_check = check; }
    ConnectionCheck* connectionCheck() const { return m_check; }

    // --- for the queries -------------------------------------------------
    void attach(TZQuery* query);
    void detach(TZQuery* query);

    // Increases with every new server session (connect or reset): statements prepared
    // under an older value no longer exist on the server.
    std::uint64_t sessionId() const;
    int serverMajorVersion();
    bool byteaOutputHex() const;
    int clientEncodingId() const;
    const std::string& clientEncodingName() const;

    // Statements wait for the server as long as it takes, but raise StopRequested when the
    // program is asked to stop meanwhile.
    // Raise "SQL Error: ..." on failure; a null result means a failure without a message.
    pg::Result exec(const std::string& sql);
    // Returns false when the server refused with SQLSTATE 42P18 (parameter type unknown).
    bool prepare(const std::string& name, const std::string& sql, int paramCount);
    // A value of nullopt is sent as NULL.
    pg::Result execPrepared(const std::string& name, const std::vector<std::optional<std::string>>& params);
    // A name for a new prepared statement, unique on this connection.
    std::string newStatementName(const std::string& owner);

private:
    struct Session;
    void dropSession(bool linkAlive);
    PingOutcome emptyStatement(std::chrono::steady_clock::time_point deadline);
    std::optional<SqlError> releaseStatements(Session& session);
    PingOutcome reset(std::chrono::steady_clock::time_point deadline);
    // Raises "SQL Error: ..." for a failed result; false for a failure that raises nothing
    // (no message, or SQLSTATE 42P18).
    static bool check(PGconn* conn, const PGresult* res);

    std::string m_name;
    std::unique_ptr<Session> m_session;
    std::vector<TZQuery*> m_queries;
    ConnectionCheck* m_check = nullptr;
    std::uint64_t m_sessionCounter = 0;
    std::uint64_t m_statementCounter = 0;
};

namespace pg {
// libpq's message with leading and trailing blanks and control characters removed.
std::string trimmed(const char* message);
} // namespace pg
