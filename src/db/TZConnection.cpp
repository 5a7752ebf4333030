#include "db/TZConnection.h"

#include "db/DbError.h"
#include "db/HostList.h"
#include "db/TZQuery.h"
#include "platform/Waits.h"

#include <QString>
#include <algorithm>
#include <cctype>
#include <string_view>

namespace {

void dropNotice(void*, const char*) {}

// libpq's connection-string syntax: single quotes around the value, \ and ' escaped.
std::string quoted(const std::string& value)
{
    std::string out = "'";
    for (char c : value) {
        if (c == '\\' || c == '\'')
            out += '\\';
        out += c;
    }
    return out + "'";
}

bool connectionLost(PGconn* conn) { return PQstatus(conn) != CONNECTION_OK; }

SqlError sqlError(const std::string& message, std::string sqlState = {})
{
    return SqlError("SQL Error: " + message, std::move(sqlState));
}

std::string sqlStateOf(const PGresult* res)
{
    return res ? pg::trimmed(PQresultErrorField(res, PG_DIAG_SQLSTATE)) : std::string();
}

// Healthy when the session's socket gets ready before the deadline; a stop request raises.
PingOutcome awaitSocket(PGconn* conn, bool forWrite, std::chrono::steady_clock::time_point deadline,
                        const platform::SocketWait& wait = platform::waitSocket)
{
    switch (wait(PQsocket(conn), forWrite, deadline)) {
    case platform::Wait::Ready:
        return PingOutcome::Healthy;
    case platform::Wait::TimedOut:
        return PingOutcome::TimedOut;
    case platform::Wait::Stopped:
        throw StopRequested();
    case platform::Wait::Failed:
        break;
    }
    return PingOutcome::Failed;
}

// Waits for the results of a statement that `sent` says went out (PQsendQuery and its kin)
// on the socket and the stop pipe together, so that neither a link that silently died nor a
// long statement holds the program beyond the deadline or a stop request. Healthy: all
// results came, and `last` holds the last of them, the one PQexec would return.
PingOutcome awaitResults(PGconn* conn, int sent, std::chrono::steady_clock::time_point deadline, pg::Result& last,
                         const platform::SocketWait& wait = platform::waitSocket)
{
    if (!sent)
        return PingOutcome::Failed;
    for (;;) {
        while (PQisBusy(conn)) {
            if (PingOutcome ready = awaitSocket(conn, false, deadline, wait); ready != PingOutcome::Healthy)
                return ready;
            if (!PQconsumeInput(conn)) {
                last.reset(); // PQexec, too, gives the lost link's error then
                return PingOutcome::Failed;
            }
        }
        pg::Result res(PQgetResult(conn));
        if (!res)
            return last ? PingOutcome::Healthy : PingOutcome::Failed;
        last = std::move(res);
    }
}

// Statements have no time limit of their own: a long first load is legitimate. A link that
// dies meanwhile is found by the TCP keepalives, and libpq reports it.
constexpr auto noDeadline = std::chrono::steady_clock::time_point::max();

std::string connectTimedOut(PGconn* conn)
{
    const char* host = PQhost(conn);
    const char* port = PQport(conn);
    return ::connectTimedOut(host ? host : "", port ? port : "");
}

// libpq writes its messages in UTF-8; the display may use another 8-bit encoding.
SqlError connectFailed(const std::string& message)
{
    return sqlError(QString::fromUtf8(pg::trimmed(message.c_str()).c_str()).toLocal8Bit().toStdString());
}

// Without blocking, so that a server that never answers, or a stop request, cannot hold the
// program beyond `deadline`.
pg::Conn startSession(const std::string& conninfo, const HostList& hosts,
                      std::chrono::steady_clock::time_point deadline, const platform::SocketWait& wait)
{
    pg::Conn handle(PQconnectStart(conninfo.c_str()));
    if (!handle)
        throw sqlError("out of memory");
    PostgresPollingStatusType poll = PGRES_POLLING_WRITING;
    while (poll != PGRES_POLLING_OK && poll != PGRES_POLLING_FAILED && PQstatus(handle.get()) != CONNECTION_BAD) {
        if (awaitSocket(handle.get(), poll == PGRES_POLLING_WRITING, deadline, wait) == PingOutcome::TimedOut)
            throw sqlError(connectTimedOut(handle.get()));
        poll = PQconnectPoll(handle.get());
    }
    if (PQstatus(handle.get()) != CONNECTION_OK)
        throw connectFailed(hosts.failures + withHostNames(PQerrorMessage(handle.get()), hosts));
    return handle;
}

} // namespace

namespace pg {

std::string trimmed(const char* message)
{
    std::string s = message ? message : "";
    auto blank = [](unsigned char c) { return c <= ' '; };
    auto first = std::find_if_not(s.begin(), s.end(), blank);
    auto last = std::find_if_not(s.rbegin(), s.rend(), blank).base();
    return first < last ? std::string(first, last) : std::string();
}

} // namespace pg

struct TZConnection::Session {
    pg::Conn handle;
    bool linkDead = false; // the server stopped answering: send nothing more
    std::string encodingName;
    int encodingId = 0;
    bool byteaHex = false;
    int majorVersion = -1;
    std::uint64_t id = 0;
    std::vector<std::string> preparedNames;
};

TZConnection::TZConnection(std::string name) : m_name(std::move(name)) {}

TZConnection::~TZConnection()
{
    try {
        Disconnect();
    } catch (...) {
        // Nothing to tell anyone at this point; the handle is released either way.
    }
}

TZConnection::Parameters TZConnection::connectionParameters() const
{
    HostList asSet;
    asSet.host = HostName;
    return connectionParameters(asSet);
}

TZConnection::Parameters TZConnection::connectionParameters(const HostList& hosts) const
{
    Parameters parameters{{"host", hosts.host}, {"port", std::to_string(Port)}, {"dbname", Database},
                          {"user", User}, {"password", Password}, {"client_encoding", ClientCodepage}};
    if (!hosts.hostaddr.empty())
        parameters.insert(parameters.begin() + 1, {"hostaddr", hosts.hostaddr});
    const std::pair<const char*, int> link[] = {{"keepalives_idle", KeepalivesIdle},
                                                {"keepalives_interval", KeepalivesInterval},
                                                {"keepalives_count", KeepalivesCount},
                                                {"tcp_user_timeout", TcpUserTimeout}};
    // Keepalives asked for are switched on, whatever a service file says.
    if (KeepalivesIdle > 0 || KeepalivesInterval > 0 || KeepalivesCount > 0)
        parameters.emplace_back("keepalives", "1");
    for (const auto& [key, value] : link) {
        if (value > 0)
            parameters.emplace_back(key, std::to_string(value));
    }
    if (!ApplicationName.empty())
        parameters.emplace_back("application_name", ApplicationName);
    return parameters;
}

std::string TZConnection::connectionString() const { return conninfo(connectionParameters()); }

std::string TZConnection::conninfo(const Parameters& parameters)
{
    std::string out;
    for (const auto& [key, value] : parameters)
        out += (out.empty() ? "" : " ") + key + "=" + quoted(value);
    return out;
}

bool TZConnection::Connected() const { return m_session != nullptr; }

void TZConnection::Connect() { Connect(ConnectTimeout); }

void TZConnection::Connect(std::chrono::milliseconds limit)
{
    if (m_session)
        return;
    const auto deadline = std::chrono::steady_clock::now() + limit;
    const HostList hosts = lookUpHosts(HostName, Port, deadline, resolver, connectWait);
    if (hosts.timedOut || hosts.noneLeft)
        throw connectFailed(hosts.failures);
    auto parameters = connectionParameters(hosts);
    pg::Conn handle = startSession(conninfo(parameters), hosts, deadline, connectWait);
    // A database without an encoding of its own (SQL_ASCII) has its text checked against the
    // encoding asked for, and one byte that is not valid there would fail a whole list. Such a
    // database is read as it stores its bytes.
    const char* serverEncoding = PQparameterStatus(handle.get(), "server_encoding");
    if (serverEncoding && std::string_view(serverEncoding) == "SQL_ASCII"
        && std::string_view(pg_encoding_to_char(PQclientEncoding(handle.get()))) != "SQL_ASCII") {
        for (auto& [key, value] : parameters) {
            if (key == "client_encoding")
                value = "SQL_ASCII";
        }
        handle = startSession(conninfo(parameters), hosts, deadline, connectWait);
    }
    PQsetNoticeProcessor(handle.get(), dropNotice, nullptr);

    auto session = std::make_unique<Session>();
    session->encodingId = PQclientEncoding(handle.get());
    session->encodingName = pg_encoding_to_char(session->encodingId);
    session->handle = std::move(handle);

    // A failure here finishes the new session's handle with it.
    PGconn* conn = session->handle.get();
    pg::Result res;
    if (awaitResults(conn, PQsendQuery(conn, "select setting from pg_settings where name = 'bytea_output'"),
                     deadline, res, connectWait)
        == PingOutcome::TimedOut)
        throw sqlError(connectTimedOut(conn));
    if (check(conn, res.get()) && PQntuples(res.get()) > 0)
        session->byteaHex = QByteArray(PQgetvalue(res.get(), 0, 0)).toUpper() == "HEX";
    session->id = ++m_sessionCounter;
    m_session = std::move(session);
}

void TZConnection::Disconnect()
{
    if (!m_session)
        return;
    for (TZQuery* query : std::vector<TZQuery*>(m_queries)) {
        try {
            query->releasePrepared();
            query->Close();
        } catch (...) {
            // A query that fails to close is closed all the same; go on with the rest.
        }
    }
    std::unique_ptr<Session> session = std::move(m_session);
    std::optional<SqlError> failure = session->linkDead ? std::nullopt : releaseStatements(*session);
    session.reset();
    if (failure)
        throw *failure;
}

// DEALLOCATE for each name still registered. A link that died, or stops answering, ends
// this quietly: the server drops a session's prepared statements with the session.
std::optional<SqlError> TZConnection::releaseStatements(Session& session)
{
    PGconn* conn = session.handle.get();
    const auto deadline = std::chrono::steady_clock::now() + releaseLimit;
    std::optional<SqlError> failure;
    for (const std::string& name : session.preparedNames) {
        if (connectionLost(conn))
            break;
        pg::Result res;
        try {
            const std::string sql = "DEALLOCATE \"" + name + "\";";
            if (awaitResults(conn, PQsendQuery(conn, sql.c_str()), deadline, res) != PingOutcome::Healthy)
                break;
        } catch (const StopRequested&) {
            break; // the program is ending: the server drops them with the session
        }
        if (PQresultStatus(res.get()) != PGRES_COMMAND_OK && !connectionLost(conn) && !failure)
            failure = sqlError(pg::trimmed(PQerrorMessage(conn)), sqlStateOf(res.get()));
    }
    return failure;
}

void TZConnection::dropSession(bool linkAlive)
{
    if (!m_session)
        return;
    if (!linkAlive)
        m_session->linkDead = true;
    Disconnect();
}

bool TZConnection::PingServer() { return Ping(defaultPingLimit) == PingOutcome::Healthy; }

PingOutcome TZConnection::Ping(std::chrono::milliseconds limit)
{
    if (!m_session)
        return PingOutcome::Failed;
    const auto deadline = std::chrono::steady_clock::now() + limit;
    PingOutcome outcome = emptyStatement(deadline);
    if (outcome == PingOutcome::Failed) {
        outcome = reset(deadline);
        if (outcome == PingOutcome::Healthy)
            outcome = emptyStatement(deadline);
    }
    if (outcome != PingOutcome::Healthy)
        dropSession(false);
    return outcome;
}

PingOutcome TZConnection::emptyStatement(std::chrono::steady_clock::time_point deadline)
{
    if (!m_session || !m_session->handle)
        return PingOutcome::Failed;
    PGconn* conn = m_session->handle.get();
    pg::Result res;
    const PingOutcome outcome = awaitResults(conn, PQsendQuery(conn, ""), deadline, res);
    if (outcome != PingOutcome::Healthy)
        return outcome;
    return PQstatus(conn) == CONNECTION_OK ? PingOutcome::Healthy : PingOutcome::Failed;
}

PingOutcome TZConnection::reset(std::chrono::steady_clock::time_point deadline)
{
    PGconn* conn = m_session->handle.get();
    if (!conn || !PQresetStart(conn))
        return PingOutcome::Failed;
    PostgresPollingStatusType poll = PGRES_POLLING_WRITING;
    while (poll != PGRES_POLLING_OK) {
        if (poll == PGRES_POLLING_FAILED)
            return PingOutcome::Failed;
        if (PingOutcome wait = awaitSocket(conn, poll == PGRES_POLLING_WRITING, deadline); wait != PingOutcome::Healthy)
            return wait;
        poll = PQresetPoll(conn);
    }
    // PQreset opens a new server session: statements prepared on the old one are gone.
    m_session->preparedNames.clear();
    m_session->id = ++m_sessionCounter;
    return PingOutcome::Healthy;
}

void TZConnection::attach(TZQuery* query) { m_queries.push_back(query); }

void TZConnection::detach(TZQuery* query) { m_queries.erase(std::remove(m_queries.begin(), m_queries.end(), query), m_queries.end()); }

std::uint64_t TZConnection::sessionId() const { return m_session ? m_session->id : 0; }

bool TZConnection::byteaOutputHex() const { return m_session && m_session->byteaHex; }

int TZConnection::clientEncodingId() const { return m_session ? m_session->encodingId : 0; }

const std::string& TZConnection::clientEncodingName() const
{
    static const std::string none;
    return m_session ? m_session->encodingName : none;
}

bool TZConnection::check(PGconn* conn, const PGresult* res)
{
    ExecStatusType status = PQresultStatus(res);
    if (res && (status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK || status == PGRES_EMPTY_QUERY))
        return true;
    std::string message = pg::trimmed(PQerrorMessage(conn));
    std::string sqlState = sqlStateOf(res);
    if (message.empty() || sqlState == "42P18")
        return false;
    throw sqlError(message, sqlState);
}

pg::Result TZConnection::exec(const std::string& sql)
{
    Connect();
    PGconn* conn = m_session->handle.get();
    pg::Result res;
    awaitResults(conn, PQsendQuery(conn, sql.c_str()), noDeadline, res);
    if (!check(conn, res.get()))
        res.reset();
    return res;
}

int TZConnection::serverMajorVersion()
{
    Connect();
    if (m_session->majorVersion < 0) {
        pg::Result res = exec("SELECT version()");
        // "PostgreSQL 15.4 (Debian ...)": the second word is the version.
        std::string text = res && PQntuples(res.get()) > 0 ? PQgetvalue(res.get(), 0, 0) : "";
        auto start = text.find(' ');
        m_session->majorVersion = start == std::string::npos ? 0 : std::atoi(text.c_str() + start + 1);
    }
    return m_session->majorVersion;
}

bool TZConnection::prepare(const std::string& name, const std::string& sql, int paramCount)
{
    Connect();
    PGconn* conn = m_session->handle.get();
    pg::Result res;
    awaitResults(conn, PQsendPrepare(conn, name.c_str(), sql.c_str(), paramCount, nullptr), noDeadline, res);
    if (!check(conn, res.get()))
        return false;
    m_session->preparedNames.push_back(name);
    return true;
}

pg::Result TZConnection::execPrepared(const std::string& name, const std::vector<std::optional<std::string>>& params)
{
    Connect();
    std::vector<const char*> values;
    for (const auto& p : params)
        values.push_back(p ? p->c_str() : nullptr);
    PGconn* conn = m_session->handle.get();
    pg::Result res;
    awaitResults(conn, PQsendQueryPrepared(conn, name.c_str(), int(values.size()), values.data(), nullptr, nullptr, 0),
                 noDeadline, res);
    if (!check(conn, res.get()))
        res.reset();
    return res;
}

std::string TZConnection::newStatementName(const std::string& owner)
{
    return owner + "_" + std::to_string(++m_statementCounter);
}
