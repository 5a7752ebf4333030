/*
 * Connects to a live test server, puts the session into a certain state and judges the outcome by
 * the exception's text, the state flags and what the server logged. A mark taken before an action
 * and the statements read since that mark belong together, so the mark has to come before the
 * action it measures. Most tests never call Connect before using a query, because the first Open
 * connects by itself. Links that go silent are made with a relay between client and server, while
 * the restart tests at the end stop and start the cluster they own.
 */
#include "DbTest.h"

#include "db/DbError.h"
#include "TcpRelay.h"
#include "Thrown.h"

#include <QByteArray>
#include <algorithm>
#include <atomic>
#include <memory>
#include <regex>

namespace {

// The search is exact about case, and an empty part counts as found in any text. Checks that a
// password does not appear therefore need a password that is not empty.
bool contains(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

// Compared as a whole string with the logged statement, so it has to match what Connect sends to
// the letter.
const char* const byteaOutputQuery = "select setting from pg_settings where name = 'bytea_output'";

} // namespace

using ConnectionTest = DbTest;

TEST_F(ConnectionTest, ConnectSendsOnlyTheByteaOutputQueryAndAgainNothing)
{
    // Both Connect calls fall behind this one mark, so a second call that opened or asked anything
    // would show up as a second statement or a second session.
    const auto m = mark();
    conn.Connect();
    ASSERT_TRUE(conn.Connected());
    conn.Connect();
    EXPECT_EQ(simpleStatements(sentSince(m)), std::vector<std::string>{byteaOutputQuery});
    EXPECT_EQ(sessionsOf(cluster().log().since(m), cluster().loginUser()).size(), 1u);
}

// Only the string is built here, no server is contacted. In a libpq connection string a quoted
// value needs a backslash before each backslash and quote: the password pa\ss'word has to come out
// as pa\\ss\'word. Empty values keep their quotes, because without them libpq would take the next
// key for the value.
TEST_F(ConnectionTest, ConnectionStringQuotesEveryValue)
{
    struct Row {
        const char* name;
        std::string host, database, user, password;
        int port;
        const char* expected;
    } rows[] = {
        {"backslash and quote escaped", "db.local", "Varholm_Data", "VarholmUser", "pa\\ss'word", 5432,
         R"(host='db.local' port='5432' dbname='Varholm_Data' user='VarholmUser' password='pa\\ss\'word')"
         R"( client_encoding='UTF8')"},
        {"empty and blank values kept", "", "my db", "", "", 15432,
         R"(host='' port='15432' dbname='my db' user='' password='' client_encoding='UTF8')"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        TZConnection c;
        c.HostName = row.host;
        c.Port = row.port;
        c.Database = row.database;
        c.User = row.user;
        c.Password = row.password;
        EXPECT_EQ(c.connectionString(), row.expected);
    }
}

// A key at 0 is left to libpq, so that a service file can set it.
TEST_F(ConnectionTest, LinkKeysAreWrittenWhenSet)
{
    // Any of the three keepalive numbers above 0 also brings keepalives='1', and those at 0 are
    // left out: a count of 5 alone gives keepalives='1' keepalives_count='5'. The user time-out
    // does not bring it.
    struct Row {
        const char* name;
        int idle, interval, count, userTimeout;
        const char* expected;
    } rows[] = {
        {"none set", 0, 0, 0, 0, ""},
        {"every one set", 10, 3, 3, 25000,
         " keepalives='1' keepalives_idle='10' keepalives_interval='3' keepalives_count='3' tcp_user_timeout='25000'"},
        {"one keepalive key set", 0, 0, 5, 0, " keepalives='1' keepalives_count='5'"},
        {"only the user time-out set", 0, 0, 0, 30000, " tcp_user_timeout='30000'"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        TZConnection c;
        c.HostName = "db.local";
        c.KeepalivesIdle = row.idle;
        c.KeepalivesInterval = row.interval;
        c.KeepalivesCount = row.count;
        c.TcpUserTimeout = row.userTimeout;
        // The port is not set in these rows, so 5432 is the connection's own default. The link
        // keys follow client_encoding, which lets each row state just its tail.
        EXPECT_EQ(c.connectionString(), std::string("host='db.local' port='5432' dbname='' user='' password=''"
                                                    " client_encoding='UTF8'")
                                            + row.expected);
    }
}

TEST_F(ConnectionTest, PasswordWithBackslashAndQuoteConnects)
{
    // Guards the test's premise: with a plainer password in the cluster's settings the connect
    // below would succeed without proving anything about escaping.
    ASSERT_NE(conn.Password.find('\\'), std::string::npos);
    ASSERT_NE(conn.Password.find('\''), std::string::npos);
    conn.Connect();
    EXPECT_TRUE(conn.Connected());
    EXPECT_EQ(conn.clientEncodingName(), "UTF8");
}

TEST_F(ConnectionTest, FailedConnectRaisesTrimmedSqlErrorAndLeavesNoSession)
{
    // Each row starts from settings that work and spoils a single one, so the failure can have no
    // other cause. Only a part of libpq's words is given, since the full message also holds
    // addresses and ports that change between runs.
    struct Row {
        const char* name;
        void (*spoil)(TZConnection&);
        const char* libpqSays;
    } rows[] = {
        {"wrong password", [](TZConnection& c) { c.Password = "wrong'\\one"; },
         "password authentication failed for user \"VarholmUser\""},
        {"nothing listens on the port", [](TZConnection& c) { c.Port = freeLoopbackPort(); }, "Connection refused"},
        // An empty host is libpq's default: the local socket folder, where no server of this port is.
        {"empty host", [](TZConnection& c) { c.HostName.clear(); }, "No such file or directory"},
        {"unknown database", [](TZConnection& c) { c.Database = "Nincs_Ilyen"; },
         "database \"Nincs_Ilyen\" does not exist"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        TZConnection c;
        cluster().configure(c);
        row.spoil(c);
        const std::string message = thrownText<SqlError>([&] { c.Connect(); });
        // A search from the end limited to position 0 finds the text only at the very start, so a
        // result of 0 means the message begins with it.
        EXPECT_EQ(message.rfind("SQL Error: connection to server ", 0), 0u) << message;
        EXPECT_TRUE(contains(message, row.libpqSays)) << message;
        // libpq ends its messages with a line break, which must be gone. The cast matters for a
        // message ending in a byte above 127, which would be negative as a signed char.
        EXPECT_GT(static_cast<unsigned char>(message.back()), ' ') << "not trimmed: " << message;
        // Neither the valid password nor the one tried may reach the text that a user sees.
        EXPECT_FALSE(contains(message, cluster().loginPassword())) << message;
        EXPECT_FALSE(contains(message, c.Password)) << message;
        EXPECT_FALSE(c.Connected());
        EXPECT_FALSE(c.PingServer());

        // No half-open session stays behind to make the next Connect return at once.
        cluster().configure(c);
        // The same object is used again, not a fresh one, since what a failed attempt leaves in it
        // is the point.
        c.Connect();
        EXPECT_TRUE(c.Connected());
    }
}

// The program looks host names up itself, so that a resolver that does not answer cannot hold
// it; what the user reads when a connect fails stays what libpq says after its own lookup.
TEST_F(ConnectionTest, HostNamesFailWithTheWordsOfLibpqsOwnLookup)
{
    // The last row names two hosts separated by a comma, which libpq tries in turn; the single
    // port counts for both.
    struct Row {
        const char* name;
        std::string host;
        int port;
        std::string password;
    } rows[] = {
        {"unknown name", "no-such-host.invalid", cluster().port(), cluster().loginPassword()},
        {"name with a space and quotes", "db 'x\"", cluster().port(), cluster().loginPassword()},
        {"nothing listens on the name's port", "localhost", freeLoopbackPort(), cluster().loginPassword()},
        {"wrong password through a name", "localhost", cluster().port(), "wrong"},
        {"unknown name before one that refuses", "no-such-host.invalid,localhost", freeLoopbackPort(),
         cluster().loginPassword()},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        TZConnection c;
        cluster().configure(c);
        c.HostName = row.host;
        c.Port = row.port;
        c.Password = row.password;
        // The expected words are not written down but taken from libpq itself, given the very same
        // string, so the test holds across libpq versions and system resolvers.
        const pg::Conn own(PQconnectdb(c.connectionString().c_str()));
        // Without a failure here there would be no message to compare with.
        ASSERT_NE(PQstatus(own.get()), CONNECTION_OK);
        EXPECT_EQ(thrownText<SqlError>([&] { c.Connect(); }), "SQL Error: " + pg::trimmed(PQerrorMessage(own.get())));
        EXPECT_FALSE(c.Connected());
    }
}

TEST_F(ConnectionTest, HostNameIsLookedUpByTheProgramAndConnects)
{
    // Shared and atomic, so the count stays valid even if the lookup runs on another thread or
    // outlasts the test body.
    auto asked = std::make_shared<std::atomic<int>>(0);
    conn.resolver = [asked](const std::string& name) {
        ++*asked;
        return platform::resolveHost(name);
    };
    conn.HostName = "localhost";
    conn.Connect();
    EXPECT_TRUE(conn.Connected());
    EXPECT_EQ(*asked, 1);
    q.ZQuery3.Open();
    EXPECT_TRUE(q.ZQuery3.Active());
}

TEST_F(ConnectionTest, ByteaHexAndEscapeOutputDecodeToTheSameBytes)
{
    // The value mixes a zero byte, a backslash, a quote and bytes above 127, which the server's
    // escape format writes differently from printable text.
    sql("ALTER TABLE tovra_2007_nav_szamla_kuldes ALTER COLUMN inv_stat_response TYPE bytea USING NULL;"
        "INSERT INTO tovra_2007_nav_szamla_kuldes (kod, inv_stat_response)"
        "  VALUES (1, '\\x00ff5c27e1c5913c3f786d6c0a'::bytea), (2, ''::bytea), (3, NULL)");
    // The length is given because the value starts with a zero byte, at which a plain C string
    // would end.
    const QByteArray expected("\x00\xff\\'\xe1\xc5\x91<?xml\n", 13);

    for (const char* output : {"hex", "escape"}) {
        SCOPED_TRACE(output);
        // A role's setting applies only to sessions opened afterwards, hence a new connection for
        // each output format.
        sql(std::string("ALTER ROLE \"VarholmUser\" SET bytea_output = ") + sqlLiteral(output));
        TZConnection c;
        Queries qs(c);
        cluster().configure(c);
        c.Connect();
        EXPECT_EQ(c.byteaOutputHex(), std::string(output) == "hex");

        const struct {
            int kod;
            QByteArray bytes;
            bool null;
        } rows[] = {{1, expected, false}, {2, {}, false}, {3, {}, true}};
        // Key 2 holds empty bytes and key 3 holds NULL. Both compare equal to an empty array, so
        // only IsNull tells them apart.
        for (const auto& row : rows) {
            SCOPED_TRACE(row.kod);
            // An Open on an open query does nothing, so without this Close the next key would
            // still show the previous row.
            qs.ZQuery2.Close();
            qs.ZQuery2.ParamByName("kod").setAsInteger(row.kod);
            qs.ZQuery2.Open();
            EXPECT_EQ(qs.ZQuery2inv_stat_response.IsNull(), row.null);
            EXPECT_EQ(qs.ZQuery2inv_stat_response.AsBytes(), row.bytes);
        }
    }
}

TEST_F(ConnectionTest, DisconnectDeallocatesPreparedStatementsInOrderAndNothingElse)
{
    const auto start = mark();
    // Query 4 is opened before query 2 on purpose: the order of release expected below is then
    // that of preparation, not that of the queries' names.
    q.ZQuery4.ParamByName("kod").setAsInteger(1);
    q.ZQuery4.Open();
    q.ZQuery2.ParamByName("kod").setAsInteger(1);
    q.ZQuery2.Open();
    const auto parsed = namesOf(sentSince(start), Sent::Parse);
    ASSERT_EQ(parsed.size(), 2u);

    const auto m = mark();
    conn.Disconnect();
    EXPECT_FALSE(conn.Connected());
    EXPECT_FALSE(q.ZQuery2.Active());
    EXPECT_FALSE(q.ZQuery4.Active());
    EXPECT_EQ(simpleStatements(sentSince(m)),
              (std::vector<std::string>{"DEALLOCATE \"" + parsed[0] + "\";", "DEALLOCATE \"" + parsed[1] + "\";"}));
    // The session really ends: the server logs its disconnection.
    const auto pid = sessionsOf(cluster().log().since(start), cluster().loginUser()).back();
    // Waits, because the server ends the session and writes its log line some time after the
    // client has gone.
    EXPECT_TRUE(cluster().log().waitForDisconnection(m, pid));

    conn.Disconnect(); // nothing left to do
}

TEST_F(ConnectionTest, NoTransactionStatementIsEverSent)
{
    sql("INSERT INTO tovra_2007_nav_szamla_kuldes (kod, adoszam) VALUES (1, '12345678-1-42'), (2, NULL);"
        "INSERT INTO tovra_2007_nav_hiba (kod, hiba) VALUES (1, 'hiba')");
    const auto m = mark();
    {
        // The connection is declared before its queries, so at the end of the block the queries
        // are destroyed first, while the session is still open.
        TZConnection c;
        Queries qs(c);
        cluster().configure(c);
        qs.ZQuery1.AfterScroll = [&](TZQuery& master) {
            qs.ZQuery2.Close();
            qs.ZQuery2.ParamByName("kod").setAsInteger(master.FieldByName("kod").AsInteger());
            qs.ZQuery2.Open();
        };
        c.Connect();
        qs.ZQuery3.Open();
        qs.ZQuery4.ParamByName("kod").setAsInteger(1);
        qs.ZQuery4.Open();
        qs.ZQuery1.Open();
        // Moves to the second row, so the handler closes the detail and runs it again with key 2.
        qs.ZQuery1.Next();
        EXPECT_TRUE(c.PingServer());
        c.Disconnect();
        c.Connect();
        qs.ZQuery1.Open();
    } // destroyed with an open session, as at shutdown
    const std::vector<Sent> sent = sentSince(m);
    // Guards against an empty log, in which no transaction statement would be found either.
    ASSERT_GE(sent.size(), 10u);
    EXPECT_TRUE(transactionStatements(sent).empty());
}

TEST_F(ConnectionTest, PingThroughADeadLinkGivesUpAtItsLimitAndDisconnects)
{
    TcpRelay relay(cluster().port());
    conn.Port = relay.port();
    conn.Connect();
    q.ZQuery4.ParamByName("kod").setAsInteger(1);
    q.ZQuery4.Open();
    // Shows that the relay passes traffic, so the time-out further down comes from the stall
    // alone.
    ASSERT_EQ(conn.Ping(std::chrono::milliseconds(2000)), PingOutcome::Healthy);

    relay.stallExisting();
    const auto m = mark();
    EXPECT_EQ(conn.Ping(std::chrono::milliseconds(200)), PingOutcome::TimedOut);
    EXPECT_FALSE(conn.Connected());
    EXPECT_FALSE(q.ZQuery4.Active());
    // Nothing reached the server over the dead link, not even a DEALLOCATE.
    EXPECT_TRUE(sentSince(m).empty());

    conn.Connect(); // a new link through the same relay works
    EXPECT_TRUE(conn.Connected());
    // The first connect and the one just made: the ping that timed out opened no link of its own.
    EXPECT_EQ(relay.accepted(), 2);
}

TEST_F(ConnectionTest, CloseOverALinkThatStoppedAnsweringGivesUpAtItsLimit)
{
    TcpRelay relay(cluster().port());
    conn.Port = relay.port();
    conn.releaseLimit = std::chrono::milliseconds(200);
    q.ZQuery4.ParamByName("kod").setAsInteger(1);
    q.ZQuery4.Open();
    relay.stallExisting();

    const auto start = std::chrono::steady_clock::now();
    conn.Disconnect(); // no ping noticed the dead link first: the DEALLOCATE goes unanswered
    EXPECT_FALSE(conn.Connected());
    EXPECT_FALSE(q.ZQuery4.Active());
    // Ten seconds leave a slow machine ample room above the 200 ms limit and still expose a wait
    // that has no limit.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10)) << "waited for the TCP time-out";
}

TEST_F(ConnectionTest, FailedReleaseIsRaisedAfterTheSessionIsDropped)
{
    const auto m = mark();
    q.ZQuery4.ParamByName("kod").setAsInteger(1);
    q.ZQuery4.Open();
    const auto parsed = namesOf(sentSince(m), Sent::Parse);
    ASSERT_EQ(parsed.size(), 1u);
    // Sent past the query, which goes on believing that its statement exists. The DEALLOCATE in
    // Disconnect then fails with SQLSTATE 26000, an unknown statement name.
    conn.exec("DEALLOCATE \"" + parsed[0] + "\""); // gone behind the query's back

    try {
        conn.Disconnect();
        ADD_FAILURE() << "the failed release went unreported";
    } catch (const SqlError& e) {
        EXPECT_EQ(std::string(e.what()).rfind("SQL Error: ERROR:  prepared statement", 0), 0u) << e.what();
        EXPECT_EQ(e.sqlState(), "26000");
    }
    // The session has to be gone although Disconnect threw; otherwise the Connect that follows
    // would return at once on the old one.
    EXPECT_FALSE(conn.Connected());
    conn.Connect(); // and a new session opens as usual
    EXPECT_TRUE(conn.Connected());
}

using ConnectionRestartTest = OwnClusterTest<DbTest>;

TEST_F(ConnectionRestartTest, PingAfterServerRestartResetsWithoutConnectingAnew)
{
    sql("INSERT INTO tovra_2007_nav_hiba (kod, hiba) VALUES (1, 'első hiba')");
    conn.Connect();
    q.ZQuery4.ParamByName("kod").setAsInteger(1);
    q.ZQuery4.Open();
    // Closing keeps the statement prepared, so the Open after the restart relies on a name that
    // the new server process does not know.
    q.ZQuery4.Close();

    own.restart();
    const auto m = mark();
    // Before any ping the old session's statement fails; the session object stays.
    EXPECT_THROW(q.ZQuery4.Open(), SqlError);
    EXPECT_FALSE(q.ZQuery4.Active());
    // Connected tells that a session object exists, not that the server answers; only a ping finds
    // that out.
    EXPECT_TRUE(conn.Connected());

    EXPECT_TRUE(conn.PingServer());
    EXPECT_TRUE(conn.Connected());
    const std::vector<Sent> afterPing = sentSince(m);
    // A Connect would have logged the bytea_output query as well. Its absence shows that the ping
    // revived the existing connection object instead.
    EXPECT_EQ(simpleStatements(afterPing), std::vector<std::string>{""}) << "only the empty statement";
    EXPECT_EQ(sessionsOf(own.log().since(m), own.loginUser()).size(), 1u);

    // The detail prepares again on the new session and opens.
    const auto beforeOpen = mark();
    // The key is not set again: the parameter keeps its 1 through the close, the failed open and
    // the reset.
    q.ZQuery4.Open();
    ASSERT_TRUE(q.ZQuery4.Active());
    EXPECT_EQ(q.ZQuery4hiba.AsBytes(), QByteArray("első hiba"));
    const std::vector<Sent> open = sentSince(beforeOpen);
    EXPECT_EQ(namesOf(open, Sent::Parse).size(), 1u);
    EXPECT_EQ(namesOf(open, Sent::Execute).size(), 1u);
}

TEST_F(ConnectionRestartTest, PingWithServerDownDisconnectsAndClosesAllQueries)
{
    sql("INSERT INTO tovra_2007_nav_szamla_kuldes (kod) VALUES (1);"
        "INSERT INTO tovra_2007_nav_hiba (kod, hiba) VALUES (1, 'x')");
    conn.Connect();
    for (TZQuery* query : {&q.ZQuery1, &q.ZQuery2, &q.ZQuery3, &q.ZQuery4}) {
        if (!query->Params().empty())
            query->ParamByName("kod").setAsInteger(1);
        query->Open();
        ASSERT_TRUE(query->Active()) << query->Name();
    }

    own.stop();
    // The ping cannot revive the session here, so it gives the session up and closes all four
    // queries with it.
    EXPECT_FALSE(conn.PingServer());
    EXPECT_FALSE(conn.Connected());
    for (TZQuery* query : {&q.ZQuery1, &q.ZQuery2, &q.ZQuery3, &q.ZQuery4})
        EXPECT_FALSE(query->Active()) << query->Name();
    EXPECT_FALSE(conn.PingServer());

    EXPECT_THROW(conn.Connect(), SqlError);
    own.start();
    // The settings are not configured anew, so the cluster has to come back at the same address
    // and port.
    conn.Connect();
    EXPECT_TRUE(conn.Connected());
}
