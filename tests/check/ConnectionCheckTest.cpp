// The check before each open: ping, reset, reconnect cycle and its log, against a real server.
#include "CapturedWarnings.h"
#include "CheckRig.h"
#include "db/DbError.h"
#include "db/Queries.h"
#include "db/TZConnection.h"
#include "TestCluster.h"
#include "Thrown.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The second and fourth queries take a `kod` parameter, which must be set before they open.
void openAll(Queries& q)
{
    q.ZQuery1.Open();
    q.ZQuery2.ParamByName("kod").setAsInteger(1);
    q.ZQuery2.Open();
    q.ZQuery3.Open();
    q.ZQuery4.ParamByName("kod").setAsInteger(1);
    q.ZQuery4.Open();
}

bool noneOpen(const Queries& q)
{
    return !q.ZQuery1.Active() && !q.ZQuery2.Active() && !q.ZQuery3.Active() && !q.ZQuery4.Active();
}

} // namespace

TEST(ConnectionCheck, HealthyConnectionSendsOneEmptyStatementAndLogsNothing)
{
    TestCluster& cluster = sharedCluster();
    CheckRig rig(&cluster);
    rig.connection.Connect();
    rig.q.ZQuery3.Open();
    // This first open and close come before the mark, so the two statements counted below belong
    // to the second open alone.
    rig.q.ZQuery3.Close();

    auto mark = cluster.log().mark();
    rig.q.ZQuery3.Open();
    auto statements = simpleStatements(sentBy(cluster.log().since(mark), cluster.loginUser()));
    ASSERT_EQ(statements.size(), 2u);
    // The ping is the empty statement, and it has to come before the query's own text.
    EXPECT_EQ(statements[0], "");
    EXPECT_EQ(statements[1], rig.q.ZQuery3.statementText());
    // The log file is not created until there is something to write.
    EXPECT_FALSE(QFile::exists(rig.check.log().filePath()));
    EXPECT_EQ(rig.cursor.shown, 0);
}

TEST(ConnectionCheck, RestartedServerIsResetWithoutCycleAndDetailsPrepareAgain)
{
    // A cluster of its own, since the shared one must not be restarted under other tests.
    TestCluster cluster;
    cluster.start();
    cluster.superuserExec("INSERT INTO tovra_2007_nav_hiba (kod, hiba) VALUES (1, 'első hiba')");
    CheckRig rig(&cluster);
    rig.connection.Connect();
    openAll(rig.q);
    // Only the detail is closed; the other three stay open to show below that a reset, unlike a
    // reconnect, does not close them.
    rig.q.ZQuery4.Close();

    cluster.restart();
    // Marked after the restart, so the log holds only what the reset and the reopening send.
    auto mark = cluster.log().mark();
    rig.q.ZQuery4.Open();

    EXPECT_TRUE(rig.q.ZQuery1.Active() && rig.q.ZQuery2.Active() && rig.q.ZQuery3.Active());
    ASSERT_TRUE(rig.q.ZQuery4.Active());
    // The parameter set in openAll() is still 1, so the reopened detail finds the row inserted
    // above.
    EXPECT_EQ(rig.q.ZQuery4hiba.AsBytes(), QByteArray("első hiba"));
    EXPECT_FALSE(QFile::exists(rig.check.log().filePath()));
    EXPECT_EQ(rig.cursor.shown, 0);

    auto sent = sentBy(cluster.log().since(mark), cluster.loginUser());
    for (const std::string& s : simpleStatements(sent))
        EXPECT_EQ(s.find("bytea_output"), std::string::npos) << "connect steps repeated after a reset";
    // Prepared statements end with their server session, so exactly one Parse is expected: the
    // reopened detail's.
    EXPECT_EQ(namesOf(sent, Sent::Parse).size(), 1u) << "the detail prepares again on the new session";
}

TEST(ConnectionCheck, ServerGoneRunsTheCycleAndFailsWithPingServerError)
{
    TestCluster cluster;
    cluster.start();
    CheckRig rig(&cluster);
    rig.connection.Connect();
    openAll(rig.q);
    // Closed so that it can be opened again below; the other queries are still open when the
    // server stops, and the failed cycle has to close them.
    rig.q.ZQuery2.Close();
    cluster.stop();

    EXPECT_EQ(thrownText<EPingServerError>([&] { rig.q.ZQuery2.Open(); }), "PingServer error!");

    EXPECT_FALSE(rig.connection.Connected());
    EXPECT_TRUE(noneOpen(rig.q));
    // Shown and restored once for the whole cycle, not once per attempt.
    EXPECT_EQ(rig.cursor.shown, 1);
    EXPECT_EQ(rig.cursor.restored, 1);

    QStringList messages = rig.logMessages("ZQuery2");
    ASSERT_GE(messages.size(), 3);
    EXPECT_EQ(messages.first(), "Reconnect cycle starting now.");
    EXPECT_EQ(messages.last(), "PingServer error!");
    // Leaves out the opening line and the final error, so everything between them must be a failed
    // attempt.
    const QStringList attempts = messages.mid(1, messages.size() - 2);
    EXPECT_EQ(attempts.count("* reconnect: Unsuccessful"), attempts.size());
    // 30 seconds with a pause of half a second between attempts.
    EXPECT_NEAR(attempts.size(), 60, 1);
}

TEST(ConnectionCheck, ServerBackWithinTheCycleReconnectsAndTheOpenGoesOn)
{
    TestCluster cluster;
    cluster.start();
    cluster.superuserExec("INSERT INTO tovra_2007_nav_hiba (kod, nev) VALUES (7, 'Ödön')");
    CheckRig rig(&cluster);
    rig.connection.Connect();
    openAll(rig.q);
    rig.q.ZQuery3.Close();
    cluster.stop();
    // The server comes back during the third pause: three attempts have failed by then and the
    // fourth connects, which gives the three "Unsuccessful" lines expected below.
    rig.clock.onSleep = [&](int sleeps) {
        if (sleeps == 3)
            cluster.start();
    };

    rig.q.ZQuery3.Open();

    ASSERT_TRUE(rig.q.ZQuery3.Active());
    // Reads the inserted row back, which shows that the open really ran on the new connection.
    EXPECT_EQ(rig.q.ZQuery3kod.AsInteger(), 7);
    EXPECT_FALSE(rig.q.ZQuery1.Active()) << "the others were closed by the disconnect and stay closed";
    EXPECT_EQ(rig.cursor.restored, 1);
    EXPECT_EQ(rig.logMessages("ZQuery3"),
              QStringList({"Reconnect cycle starting now.", "* reconnect: Unsuccessful", "* reconnect: Unsuccessful",
                           "* reconnect: Unsuccessful", "The reconnection process was successful."}));
}

TEST(ConnectionCheck, DisabledCheckSendsNoPing)
{
    TestCluster& cluster = sharedCluster();
    CheckRig rig(&cluster);
    rig.connection.Connect();
    // The switch belongs to the query, so it is turned off on the one opened here.
    rig.q.ZQuery3.PingServerBeforeOpen = false;
    auto mark = cluster.log().mark();
    rig.q.ZQuery3.Open();
    auto statements = simpleStatements(sentBy(cluster.log().since(mark), cluster.loginUser()));
    // The whole list is compared, so even one empty ping statement would fail the test.
    EXPECT_EQ(statements, std::vector<std::string>{rig.q.ZQuery3.statementText()});
}

// What another user of a shared temporary folder could plant where the log goes.
TEST(ConnectionLog, UnsafeOrUnwritablePlacesAreSkippedAndNothingElseChanges)
{
    // Each case prepares the log's place in its own way; `victim` is a file elsewhere that must
    // keep its content.
    struct Case {
        const char* name;
        std::function<void(const QString& folder, const QString& victim)> plant;
    };
    const Case cases[] = {
        {"log file is a symbolic link",
         [](const QString& folder, const QString& victim) {
             // The folder itself is made acceptable, private to this user, so that the link in
             // place of the file is the only reason to skip the log.
             QDir().mkpath(folder);
             ::chmod(QFile::encodeName(folder), 0700);
             QFile::link(victim, folder + "/ZConnection1_debug.txt");
         }},
        {"folder is a symbolic link", [](const QString& folder, const QString& victim) {
             // Links to the folder that holds `victim`, so a log written through the link would
             // turn up beside it; the last check of the loop looks for that.
             QFile::link(QFileInfo(victim).absolutePath(), folder);
         }},
        {"folder open to others", [](const QString& folder, const QString&) {
             QDir().mkpath(folder);
             ::chmod(QFile::encodeName(folder), 0777);
         }},
        {"folder of another user", [](const QString& folder, const QString&) {
             QDir().mkpath(folder);
             // Giving a folder to another user takes root's rights, so an ordinary user tests a
             // folder without write permission instead.
             if (::geteuid() == 0)
                 ::chown(QFile::encodeName(folder), 65534, 65534);
             else
                 ::chmod(QFile::encodeName(folder), 0500); // and not writable to us either
         }},
        {"folder path is a file", [](const QString& folder, const QString&) {
             // An ordinary file takes the folder's name, so no folder can be made there.
             QFile f(folder);
             f.open(QIODevice::WriteOnly);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // No server stands behind this rig, so each open runs the full cycle, which tries to log
        // several lines, and ends in EPingServerError.
        CheckRig rig(nullptr);
        QTemporaryDir elsewhere;
        const QString victim = elsewhere.filePath("victim.txt");
        QFile v(victim);
        ASSERT_TRUE(v.open(QIODevice::WriteOnly));
        v.write("untouched");
        v.close();
        // Must come before the open, which is when the log's place is first used.
        c.plant(rig.logFolder(), victim);

        const CapturedWarnings warnings;
        EXPECT_THROW(rig.q.ZQuery1.Open(), EPingServerError);
        ASSERT_EQ(warnings.lines.size(), 1) << "said once for the whole cycle";
        EXPECT_TRUE(warnings.lines[0].startsWith("Cannot write the connection-check log " + rig.check.log().filePath()))
            << warnings.lines[0].toStdString();
        // The cursor is restored as in a cycle whose log can be written.
        EXPECT_EQ(rig.cursor.restored, 1);
        QFile check(victim);
        ASSERT_TRUE(check.open(QIODevice::ReadOnly));
        EXPECT_EQ(check.readAll(), QByteArray("untouched"));
        EXPECT_FALSE(QFileInfo(elsewhere.filePath("ZConnection1_debug.txt")).exists());
    }
}

TEST(ConnectionLog, CreatesAPrivateFolderAndFileAndOnlyAppends)
{
    CheckRig rig(nullptr);
    EXPECT_THROW(rig.q.ZQuery4.Open(), EPingServerError);
    // The lines of one complete cycle. The second open must add as many again: a file begun anew
    // would stay at `first` lines instead of reaching twice that number.
    const int first = rig.logLines().size();
    EXPECT_THROW(rig.q.ZQuery4.Open(), EPingServerError);
    EXPECT_EQ(rig.logLines().size(), 2 * first);
    EXPECT_EQ(rig.logLines().first(), "2024.03.05 14:07:09 --- ZQuery4: TZQuery : Reconnect cycle starting now.");

    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(rig.logFolder()), &st), 0);
    // st_mode also carries the file type; the mask leaves the permission bits.
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    ASSERT_EQ(::stat(QFile::encodeName(rig.check.log().filePath()), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST(ConnectionLog, AnExistingFileOpenToOthersIsMadePrivateAndAppendedTo)
{
    CheckRig rig(nullptr);
    // The folder is private already, which leaves the file's own mode as the one thing to put
    // right.
    QDir().mkpath(rig.logFolder());
    ::chmod(QFile::encodeName(rig.logFolder()), 0700);
    QFile old(rig.check.log().filePath());
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("earlier line\r\n");
    old.close();
    ::chmod(QFile::encodeName(old.fileName()), 0666);

    const CapturedWarnings warnings;
    EXPECT_THROW(rig.q.ZQuery4.Open(), EPingServerError);
    // No warning means that the file was used, not skipped as in the cases above.
    EXPECT_TRUE(warnings.lines.isEmpty());
    EXPECT_EQ(rig.logLines().value(0), "earlier line");
    // The earlier line and at least two from the new cycle, so the old content was kept and added
    // to.
    EXPECT_GT(rig.logLines().size(), 2);
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(old.fileName()), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST(ConnectionLog, FolderIsNamedAfterTheProgramFile)
{
    // An extension is replaced by .TMP; a name without one, as in the next line, gets it appended.
    EXPECT_TRUE(ConnectionLog::defaultFolder("/opt/x/PROJECT1.EXE").endsWith("/PROJECT1.TMP"));
    EXPECT_TRUE(ConnectionLog::defaultFolder("/usr/bin/verolita").endsWith("/verolita.TMP"));
    EXPECT_TRUE(ConnectionLog::defaultFolder("/usr/bin/verolita").startsWith(QDir::tempPath()));
}

TEST(ConnectionCheck, PingOnAStalledLinkTimesOutAndReconnects)
{
    CheckLimits limits;
    // Shortened so that the test does not wait long; the log's wording is fixed and still says
    // 20sec.
    limits.ping = std::chrono::milliseconds(300);
    // No "Unsuccessful" line is expected, so the first attempt after the timeout has to connect.
    EXPECT_EQ(openAfterLinkStalls(limits),
              QStringList({"Ping timeout (>20sec)", "Reconnect cycle starting now.",
                           "The reconnection process was successful."}));
}
