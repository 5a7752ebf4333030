// The real program on a virtual X display, against the test cluster. VEROLITA_BINARY in the
// environment runs another build of it, such as the one a package installed.
#include "ClusterTest.h"
#include "SettingsFiles.h"
#include "TcpRelay.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

namespace {

// A virtual display on a free number, stopped with the test.
class VirtualDisplay {
public:
    // Tries the numbers 90 to 189 until a server of its own answers on one. When none does, the
    // name stays empty, which the fixture's SetUp turns into a failure.
    VirtualDisplay()
    {
        for (int number = 90; number < 190 && m_name.isEmpty(); ++number) {
            const QString socket = QStringLiteral("/tmp/.X11-unix/X%1").arg(number);
            // Either file marks the number as taken, so both are looked for before a server is
            // started there.
            if (QFile::exists(socket) || QFile::exists(QStringLiteral("/tmp/.X%1-lock").arg(number)))
                continue;
            m_server.start("Xvfb", {QStringLiteral(":%1").arg(number), "-screen", "0", "1024x768x24", "-nolisten",
                                    "tcp"});
            // An Xvfb that cannot be started at all would fail on the other numbers too, so the
            // search ends here with the name empty.
            if (!m_server.waitForStarted(5000))
                return;
            // A started process is not yet a display that takes clients; its socket shows that.
            // The wait is at most 100 × 50 ms, about 5 seconds, and ends early when the server
            // exits.
            for (int i = 0; i < 100 && m_server.state() == QProcess::Running && !QFile::exists(socket); ++i)
                QThread::msleep(50);
            // The socket alone is not enough: it may belong to another server that won the number,
            // in which case this one has exited.
            if (m_server.state() == QProcess::Running && QFile::exists(socket))
                m_name = QStringLiteral(":%1").arg(number);
            else
                m_server.waitForFinished(2000); // another server took the number first
        }
    }
    ~VirtualDisplay()
    {
        m_server.terminate();
        // Waiting lets Xvfb shut down on the signal; a QProcess destroyed while its process still
        // runs kills it.
        m_server.waitForFinished(5000);
    }

    QString name() const { return m_name; }

private:
    QProcess m_server;
    QString m_name;
};

// A non-empty environment variable wins over the path of the same name compiled in as a macro.
QString programPath()
{
    const QString fromEnvironment = qEnvironmentVariable("VEROLITA_BINARY");
    return fromEnvironment.isEmpty() ? QStringLiteral(VEROLITA_BINARY) : fromEnvironment;
}

// True when one entry holds both texts. Parse and Bind entries are passed over, so a statement
// merely prepared does not count as run. The default empty `parameters` is found in any string and
// so sets no condition.
bool ran(const std::vector<Sent>& sent, const char* part, const char* parameters = "")
{
    return std::any_of(sent.begin(), sent.end(), [&](const Sent& s) {
        return s.kind != Sent::Parse && s.kind != Sent::Bind && s.text.find(part) != std::string::npos
               && s.parameters.find(parameters) != std::string::npos;
    });
}

} // namespace

class ProgramRunTest : public ClusterTest {
protected:
    static void SetUpTestSuite() { display = std::make_unique<VirtualDisplay>(); }
    static void TearDownTestSuite() { display.reset(); }

    void SetUp() override
    {
        // A fatal failure in SetUp keeps the test's body from running, and the cluster is not
        // prepared for a test that has no display.
        ASSERT_FALSE(display->name().isEmpty()) << "no virtual display";
        ClusterTest::SetUp();
    }

    // A private settings file for the cluster's login role.
    QString writeSettings(int port)
    {
        ConnectionSettings s = clusterSettings();
        s.Port = port;
        return writeSettingsFile(temp, s);
    }

    QProcessEnvironment environment(const QString& settings) const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("DISPLAY", display->name());
        // Keeps Qt on the X display even where the surrounding session would have it choose
        // another platform.
        env.insert("QT_QPA_PLATFORM", "xcb");
        env.insert("VEROLITA_CONFIG", settings);
        env.insert("TMPDIR", temp.path()); // the connection check's log goes there
        return env;
    }

    // refreshSeconds > 0: the first tab reloads itself, so the connection check runs on its own.
    void startProgram(int port, int connectTimeout = 15, int refreshSeconds = 0)
    {
        ConnectionSettings s = clusterSettings();
        s.Port = port;
        s.ConnectTimeout = connectTimeout;
        const QString settings = writeSettingsFile(temp, s);
        if (refreshSeconds > 0) {
            // The temporary QSettings writes the file when it is destroyed at the end of this
            // statement, so the permissions below are set on the finished file.
            QSettings(settings, QSettings::IniFormat).setValue("View/RefreshSeconds", refreshSeconds);
            QFile::setPermissions(settings, ownerOnly);
        }
        program.setProcessEnvironment(environment(settings));
        // The program's output goes straight to the test's own and cannot be read from `program`;
        // a test that checks the output starts a QProcess itself.
        program.setProcessChannelMode(QProcess::ForwardedChannels);
        program.start(programPath(), QStringList());
        ASSERT_TRUE(program.waitForStarted(10000));
    }

    // Runs a helper on the virtual display; its exit code, or -1 when it did not end in time.
    int runTool(const QString& tool, const QStringList& arguments, int limitMs = 20000, QString* output = nullptr) const
    {
        QProcess process;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("DISPLAY", display->name());
        process.setProcessEnvironment(env);
        process.start(tool, arguments);
        // This is also false when the tool could not be started, so a missing tool gives -1 as
        // well.
        if (!process.waitForFinished(limitMs)) {
            process.kill();
            process.waitForFinished();
            return -1;
        }
        if (output)
            *output = QString::fromUtf8(process.readAllStandardOutput());
        // The exit code means something only after a normal exit; a crashed tool counts as failed.
        return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    }

    // xdotool matches names regardless of case ("verolita" is the error box's caption), so
    // the names found are compared once more.
    bool windowExists(const QString& title, int limitMs) const
    {
        QString names;
        // With --sync the search waits until a window matches, and the limit of runTool is what
        // ends it. A window that never comes therefore costs the whole `limitMs`, so checks for
        // absence pass a short one. The title becomes part of a regular expression and must hold
        // no special characters.
        const int code = runTool(
            "xdotool", {"search", "--sync", "--onlyvisible", "--name", "^" + title + "$", "getwindowname", "%@"},
            limitMs, &names);
        return code == 0 && names.split('\n').contains(title);
    }

    // Returns -1 for a crash or for a program still running after 30 seconds, which is killed so
    // that it does not outlive the test. Neither can be taken for the expected 0 or 1.
    int waitForExit()
    {
        if (!program.waitForFinished(30000)) {
            program.kill();
            program.waitForFinished();
            return -1;
        }
        return program.exitStatus() == QProcess::NormalExit ? program.exitCode() : -1;
    }

    // SIGTERM ends the run at once, as a close does: exit code 0.
    void expectSigtermEndsItWithinTwoSeconds()
    {
        const auto start = std::chrono::steady_clock::now();
        program.terminate(); // SIGTERM
        EXPECT_TRUE(program.waitForFinished(2000)) << "still running 2 s after SIGTERM";
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
        // QProcess reports a death by an unhandled signal as a crash, so a normal exit shows that
        // the program caught SIGTERM and ended by itself.
        EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(program.exitCode(), 0);
    }

    static std::unique_ptr<VirtualDisplay> display;
    // Declared before `program`, so it is destroyed after it: a process still running is killed
    // before its settings and log directory is removed.
    QTemporaryDir temp;
    QProcess program;
};

std::unique_ptr<VirtualDisplay> ProgramRunTest::display;

TEST_F(ProgramRunTest, WindowFillsBothTabsAndClosingItExitsZero)
{
    // The rows go in before the program starts. Their different codes, 41 and 42, tell below which
    // list's detail statement was run.
    cluster().superuserExec(
        "INSERT INTO tovra_2007_nav_szamla_kuldes (kod, adoszam, inv_stat_response) VALUES (41, '1', '<ok/>');"
        "INSERT INTO tovra_2007_nav_hiba (kod, hiba) VALUES (42, 'Hiba sor');");
    // Taken before the start, so that only what the server logs from this run on is looked at.
    const auto m = cluster().log().mark();
    startProgram(cluster().port());
    ASSERT_TRUE(windowExists("Verolita", 20000));

    // The error log came with the window; the submissions come with the first tick.
    EXPECT_TRUE(cluster().log().waitFor(m, [&](const std::vector<LogEntry>&) {
        const auto sent = sentSince(m);
        // Each list needs two statements: the one that fills it and the one that fetches the
        // detail of its row, known by the row's code among the parameters.
        return ran(sent, "FROM tovra_2007_nav_hiba") && ran(sent, "nav.hiba", "'42'")
               && ran(sent, "FROM tovra_2007_nav_szamla_kuldes") && ran(sent, "inv_stat_response", "'41'");
    }));

    EXPECT_EQ(runTool(XCLOSE_BINARY, {"Verolita"}), 0);
    EXPECT_EQ(waitForExit(), 0);
    // A zero exit code says nothing about the connection, so the server's log must show its end as
    // well.
    EXPECT_TRUE(cluster().log().waitForDisconnection(m));
}

TEST_F(ProgramRunTest, TerminationEndsTheRunLikeALogoff)
{
    const auto m = cluster().log().mark();
    startProgram(cluster().port());
    ASSERT_TRUE(windowExists("Verolita", 20000));
    program.terminate(); // SIGTERM
    EXPECT_EQ(waitForExit(), 0);
    EXPECT_TRUE(cluster().log().waitForDisconnection(m));
}

TEST_F(ProgramRunTest, UnreachableServerShowsTheFatalBoxOnlyAndExitsOne)
{
    startProgram(freeLoopbackPort());
    ASSERT_TRUE(windowExists("Application Error", 20000));
    // Looked for only once the error box is up, when the start has already failed; half a second
    // is then enough to see that no main window came with it.
    EXPECT_FALSE(windowExists("Verolita", 500));
    EXPECT_EQ(runTool(XCLOSE_BINARY, {"Application Error"}), 0);
    EXPECT_EQ(waitForExit(), 1);
}

TEST_F(ProgramRunTest, SilentServerAtStartShowsTheFatalBoxWhenTheConnectTimeOutRunsOut)
{
    SilentServer silent;
    const auto start = std::chrono::steady_clock::now();
    // The time-out of 2 seconds is far below the default of 15, so the bounds below tell which one
    // was used: at least 2 seconds shows that the program waited, and under 6 leaves room for its
    // start.
    startProgram(silent.port(), 2);
    ASSERT_TRUE(windowExists("Application Error", 20000));
    const auto took = std::chrono::steady_clock::now() - start;
    EXPECT_GE(took, std::chrono::seconds(2));
    EXPECT_LT(took, std::chrono::seconds(6));
    EXPECT_EQ(runTool(XCLOSE_BINARY, {"Application Error"}), 0);
    EXPECT_EQ(waitForExit(), 1);
}

TEST_F(ProgramRunTest, TerminationDuringTheStartsConnectEndsItAtOnceWithoutABox)
{
    SilentServer silent;
    startProgram(silent.port());
    // The signal must arrive while the connect is pending, so the test waits until the silent
    // server has a client. The time-out is 15 seconds here, so an end within two cannot come from
    // it.
    ASSERT_TRUE(silent.waitForClient(20000)) << "the program never began its connect";
    expectSigtermEndsItWithinTwoSeconds();
    EXPECT_FALSE(windowExists("Application Error", 200));
}

// A server that goes away while the window runs: the next reload starts the reconnect cycle.
class ProgramRunOwnClusterTest : public OwnClusterTest<ProgramRunTest> {
protected:
    bool logHas(const QString& message, int limitMs) const
    {
        QFile log(temp.filePath("verolita.TMP/ZConnection1_debug.txt"));
        for (int waited = 0;; waited += 100) {
            if (log.open(QIODevice::ReadOnly) && log.readAll().contains(message.toLatin1()))
                return true;
            // QFile refuses to open a file that is already open, so it is closed before the next
            // look. A log not yet written only means another round.
            log.close();
            // Tested after the look, so a limit of 0 still reads the log once.
            if (waited >= limitMs)
                return false;
            QThread::msleep(100);
        }
    }
};

TEST_F(ProgramRunOwnClusterTest, TerminationDuringTheReconnectCycleEndsTheRunLikeAClose)
{
    // Reloading every second makes the program notice the stopped server without any input.
    startProgram(cluster().port(), 15, 1);
    ASSERT_TRUE(windowExists("Verolita", 20000));
    cluster().stop();
    ASSERT_TRUE(logHas("Reconnect cycle starting now.", 20000));
    // The first message shows that the cycle began, this one that an attempt has already failed,
    // so the signal below lands in the middle of the cycle.
    ASSERT_TRUE(logHas("* reconnect: Unsuccessful", 5000)) << "the cycle is not running";
    expectSigtermEndsItWithinTwoSeconds();
    EXPECT_FALSE(logHas("PingServer error!", 0)) << "the cycle ran to its end";
}

TEST_F(ProgramRunTest, FailedStartNamesTheSettingsItUsedOnStandardErrorOnly)
{
    const QString written = writeSettings(freeLoopbackPort());
    // Nothing is created here, so the second row finds no settings file and must name this place.
    const QString lookedFor = temp.filePath("config/verolita/verolita.ini");
    struct Row {
        const char* name;
        QString settings; // VEROLITA_CONFIG; empty: the default place under XDG_CONFIG_HOME
        QString line;
    } rows[] = {
        {"a file", written, "verolita: a beállítások innen: " + written},
        {"no file", QString(),
         "verolita: nincs beállítófájl; keresett hely: " + lookedFor},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        QProcessEnvironment env = environment(row.settings);
        // Removed instead of left empty, since environment() has already inserted it with the
        // row's empty value.
        if (row.settings.isEmpty())
            env.remove("VEROLITA_CONFIG");
        env.insert("XDG_CONFIG_HOME", temp.filePath("config"));
        QProcess run;
        run.setProcessEnvironment(env);
        run.start(programPath(), QStringList());
        ASSERT_TRUE(windowExists("Application Error", 20000));
        EXPECT_EQ(runTool(XCLOSE_BINARY, {"Application Error"}), 0);
        ASSERT_TRUE(run.waitForFinished(30000));
        EXPECT_EQ(run.exitCode(), 1);

        const QStringList lines = QString::fromLocal8Bit(run.readAllStandardError()).split(u'\n');
        // The line must appear exactly once and as a whole; the other lines are free, except that
        // the login password may be in none of them.
        EXPECT_EQ(lines.count(row.line), 1) << lines.join(u'\n').toStdString();
        EXPECT_FALSE(lines.join(u'\n').contains(QString::fromStdString(cluster().loginPassword())));
        EXPECT_EQ(run.readAllStandardOutput().toStdString(), "");
        // No check ran, so the connection log got nothing.
        EXPECT_FALSE(QFile::exists(temp.filePath("verolita.TMP/ZConnection1_debug.txt")));
    }
}

TEST_F(ProgramRunTest, HelpAndVersionAnswerWithoutADisplay)
{
    // The file is never written: the help must name it and say that it does not exist.
    const QString settings = temp.filePath("elsewhere.ini");
    struct Row {
        const char* argument;
        QStringList expected; // the lines that must be there; a single line is the whole answer
    } rows[] = {
        {"--version", {QStringLiteral("verolita " VEROLITA_VERSION)}},
        {"--help",
         {"Használat: verolita [--help | --version | --setup | --setup-if-missing]", "Beállítófájl: " + settings + " (nem létezik)",
          "Kapcsolatnapló: " + temp.filePath("verolita.TMP/ZConnection1_debug.txt")}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.argument);
        QProcessEnvironment env = environment(settings);
        env.remove("DISPLAY");
        env.remove("WAYLAND_DISPLAY"); // a window's application object could not start now
        QProcess run;
        run.setProcessEnvironment(env);
        // The Qt option comes first, so the argument must be found even when it is not the first
        // one.
        run.start(programPath(), {"-style", "fusion", row.argument});
        ASSERT_TRUE(run.waitForFinished(10000));
        EXPECT_EQ(run.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(run.exitCode(), 0);
        EXPECT_EQ(run.readAllStandardError().toStdString(), "");
        const QStringList lines = QString::fromLocal8Bit(run.readAllStandardOutput()).split(u'\n');
        if (row.expected.size() == 1) {
            // Splitting at line ends leaves an empty last piece, so one line with its newline
            // joins to the line and a single bar. Any further line would break the equality.
            EXPECT_EQ(lines.join(u'|').toStdString(), (row.expected.front() + u'|').toStdString());
        }
        for (const QString& line : row.expected)
            EXPECT_TRUE(lines.contains(line)) << line.toStdString() << " missing in:\n" << lines.join(u'\n').toStdString();
        if (row.expected.size() > 1) {
            for (const char* variable : {"VEROLITA_CONFIG", "XDG_CONFIG_HOME", "TMPDIR", "LC_TIME", "PGPASSFILE"})
                EXPECT_TRUE(lines.join(u'\n').contains(QLatin1String("  ") + variable)) << variable;
        }
    }
}
