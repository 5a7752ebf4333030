/*
 * Runs real PostgreSQL servers for the tests, each in a temp folder of its own. The first
 * TestCluster builds the Template: initdb, configuration, role, database and schema, then a clean
 * stop; each cluster is a file copy of that folder with its own port in cluster.conf. The server's
 * tools run as child processes, while SQL goes through libpq as the superuser over the socket in
 * the folder. Each folder also has a guard process holding the read end of a pipe, which cleans up
 * if the test process dies. Teardown removes the folder first and releases the guard last.
 */
#include "TestCluster.h"

#include "db/PgHandles.h"
#include "db/TZConnection.h"
#include "settings/Settings.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStringList>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <pwd.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <memory>
#include <stdexcept>

namespace {

const QString pgBin = QStringLiteral(VEROLITA_PG_BINDIR);

bool isRoot()
{
    return geteuid() == 0;
}

// The server refuses to run as root, so as root its tools run as the postgres user.
void run(const QString& program, const QStringList& args, const QString& workDir)
{
    QProcess p;
    p.setWorkingDirectory(workDir);
    // Joins the tool's two output streams, so the exception below carries its error text as well.
    p.setProcessChannelMode(QProcess::MergedChannels);
    if (isRoot())
        p.start("runuser", QStringList{"-u", "postgres", "--", program} + args);
    else
        p.start(program, args);
    // The 120 seconds outlast the 60 that pg_ctl is given to wait, so pg_ctl can report its own
    // timeout first.
    if (!p.waitForFinished(120000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        throw std::runtime_error("TestCluster: " + program.toStdString() + " " + args.join(' ').toStdString()
                                 + " failed:\n" + p.readAll().toStdString());
    }
}

// An ordinary user runs the server too and already owns the files. As root the change of owner is
// needed: mkdtemp makes a folder only its owner can enter.
void giveToServerUser(const std::string& path)
{
    if (!isRoot())
        return;
    const passwd* pw = getpwnam("postgres");
    if (!pw || chown(path.c_str(), pw->pw_uid, pw->pw_gid) != 0)
        throw std::runtime_error("TestCluster: cannot give " + path + " to the postgres user");
}

std::string makeFolder()
{
    char name[] = "/tmp/verolita-pg-XXXXXX";
    if (!mkdtemp(name))
        throw std::runtime_error("TestCluster: mkdtemp failed");
    giveToServerUser(name);
    return name;
}

void writeFile(const std::string& path, const QByteArray& text, bool append)
{
    QFile f(QString::fromStdString(path));
    if (!f.open(append ? QIODevice::Append : QIODevice::WriteOnly | QIODevice::Truncate) || f.write(text) != text.size())
        throw std::runtime_error("TestCluster: cannot write " + path);
    f.close();
    giveToServerUser(path);
}

// Port and socket folder of one copy of the data folder; postgresql.conf includes it.
void writeClusterConf(const std::string& folder, int port)
{
    writeFile(folder + "/data/cluster.conf",
              QByteArray("port = ") + QByteArray::number(port) + "\nunix_socket_directories = '"
                  + QByteArray::fromStdString(folder) + "'\n",
              false);
}

// A detached process that stops the server and removes the folder once the write end of
// its pipe closes without "done" first: so a crashed or killed test leaves nothing behind.
int startGuard(const std::string& folder)
{
    int fds[2];
    // Close-on-exec keeps the write end out of the programs the test starts; a copy living on in
    // one of them would hide the test's death from the guard.
    if (pipe2(fds, O_CLOEXEC) != 0)
        throw std::runtime_error("TestCluster: pipe failed");
    const std::string pgCtl = (pgBin + "/pg_ctl").toStdString();
    const std::string data = folder + "/data";
    // The shell gets "guard" as $0 and the folder as $1; after the shift, "$@" is the stop command
    // added below. At the end of the pipe, read leaves l empty, so the script goes on to stop the
    // server and delete the folder.
    std::vector<std::string> args{"sh", "-c",
                                  "IFS= read -r l; [ \"$l\" = done ] && exit 0; d=$1; shift; "
                                  "\"$@\" >/dev/null 2>&1; rm -rf \"$d\"",
                                  "guard", folder};
    if (isRoot())
        args.insert(args.end(), {"runuser", "-u", "postgres", "--"});
    args.insert(args.end(), {pgCtl, "-D", data, "-m", "immediate", "stop"});
    // These pointers lead into the strings of args, which must not change from here on. Built
    // before the fork, so the child has nothing to allocate.
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);

    const pid_t child = fork();
    if (child == 0) {
        // Outside the test's process group and tree, so a killed test does not take it along.
        setsid();
        // The second fork lets the process in between exit at once and be reaped by the waitpid
        // below, so the guard is no child of the test.
        if (fork() == 0) {
            dup2(fds[0], 0);
            const int devNull = open("/dev/null", O_RDWR);
            dup2(devNull, 1);
            dup2(devNull, 2);
            // Above all this closes the guard's own copy of the write end, with which its read
            // would never see the end of the pipe.
            for (int fd = 3; fd < 1024; ++fd)
                close(fd);
            execv("/bin/sh", argv.data());
        }
        // Unlike exit(), this skips the atexit handlers, which in this copy of the process would
        // delete the parent's clusters.
        _exit(0);
    }
    close(fds[0]);
    if (child < 0) {
        close(fds[1]);
        throw std::runtime_error("TestCluster: fork failed");
    }
    waitpid(child, nullptr, 0);
    return fds[1];
}

void releaseGuard(int fd)
{
    if (fd < 0)
        return;
    const char done[] = "done\n";
    [[maybe_unused]] const ssize_t n = write(fd, done, sizeof done - 1);
    close(fd);
}

void removeFolder(const std::string& folder)
{
    QDir(QString::fromStdString(folder)).removeRecursively();
}

pg::Conn superuserConnection(const std::string& folder, int port, const std::string& database)
{
    const std::string portText = std::to_string(port);
    // The tests' SQL is UTF-8, whatever the database's encoding.
    const char* keys[] = {"host", "port", "user", "dbname", "client_encoding", nullptr};
    // libpq takes a host that begins with a slash as a socket folder. No password is needed there,
    // since pg_hba.conf trusts postgres on local connections.
    const char* values[] = {folder.c_str(), portText.c_str(), "postgres", database.c_str(), "UTF8", nullptr};
    pg::Conn conn(PQconnectdbParams(keys, values, 0));
    if (PQstatus(conn.get()) != CONNECTION_OK)
        throw std::runtime_error(std::string("TestCluster: superuser connect failed: ") + PQerrorMessage(conn.get()));
    PQsetNoticeProcessor(conn.get(), [](void*, const char*) {}, nullptr);
    return conn;
}

// PQexec runs several statements in one string as a single transaction, unless the string has
// transaction commands of its own, so an error undoes them all. The result returned is the last
// statement's.
pg::Result execChecked(PGconn* conn, const std::string& sql)
{
    pg::Result res(PQexec(conn, sql.c_str()));
    const ExecStatusType status = PQresultStatus(res.get());
    if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK && status != PGRES_EMPTY_QUERY)
        throw std::runtime_error("TestCluster: " + sql + "\n" + PQerrorMessage(conn));
    return res;
}

QByteArray schemaSql()
{
    QFile f(QStringLiteral(VEROLITA_SCHEMA_SQL));
    if (!f.open(QIODevice::ReadOnly))
        throw std::runtime_error("TestCluster: cannot read " VEROLITA_SCHEMA_SQL);
    return f.readAll();
}

// With -w, pg_ctl returns only once the server is ready, so callers can connect right away.
void startServer(const std::string& folder)
{
    const QString dir = QString::fromStdString(folder);
    run(pgBin + "/pg_ctl", {"-D", dir + "/data", "-l", dir + "/server.log", "-w", "-t", "60", "start"}, dir);
}

void stopServer(const std::string& folder)
{
    const QString dir = QString::fromStdString(folder);
    run(pgBin + "/pg_ctl", {"-D", dir + "/data", "-m", "fast", "-w", "-t", "60", "stop"}, dir);
}

// An initdb'd cluster with the login role, the database and the schema, stopped; every
// TestCluster starts from a copy of it, which is much faster than initdb.
class Template {
public:
    // m_folder is declared before m_guard and so is set when the guard needs it. If the body
    // throws, the destructor does not run; the pipe then stays open until the process ends, and
    // the guard removes the folder.
    Template() : m_folder(makeFolder()), m_guard(startGuard(m_folder))
    {
        const QString dir = QString::fromStdString(m_folder);
        run(pgBin + "/initdb",
            {"-D", dir + "/data", "-U", "postgres", "-E", "UTF8", "--locale=C", "-N", "-A", "trust"}, dir);
        writeFile(m_folder + "/data/pg_hba.conf",
                  "local all postgres trust\n"
                  "host all all 127.0.0.1/32 scram-sha-256\n",
                  false);
        // Appended to what initdb wrote, because the last value of a setting wins. For the same
        // reason the include comes at the end, and a copy of the folder only needs a new
        // cluster.conf.
        writeFile(m_folder + "/data/postgresql.conf",
                  "\n# Throwaway test cluster.\n"
                  "fsync = off\n"
                  "synchronous_commit = off\n"
                  "full_page_writes = off\n"
                  "listen_addresses = '127.0.0.1'\n"
                  "max_connections = 30\n"
                  "shared_buffers = 16MB\n"
                  "lc_messages = 'C'\n"
                  "log_destination = 'stderr'\n"
                  "logging_collector = off\n"
                  // Every statement, and parse/bind of prepared ones through their durations.
                  "log_statement = 'all'\n"
                  "log_min_duration_statement = 0\n"
                  "log_connections = on\n"
                  "log_disconnections = on\n"
                  "log_line_prefix = '%m [%p] %q%u@%d [%a] '\n"
                  "include_if_exists = 'cluster.conf'\n",
                  true);

        const int port = freeLoopbackPort();
        writeClusterConf(m_folder, port);
        startServer(m_folder);
        try {
            pg::Conn conn = superuserConnection(m_folder, port, "postgres");
            execChecked(conn.get(), "CREATE ROLE \"VarholmUser\" LOGIN PASSWORD " + sqlLiteral("pa\\ss'word"));
            execChecked(conn.get(), "CREATE DATABASE \"Varholm_Data\" OWNER \"VarholmUser\"");
            conn = superuserConnection(m_folder, port, "Varholm_Data");
            // The program only reads; tables made by the tests are readable by it too.
            execChecked(conn.get(),
                        "ALTER DEFAULT PRIVILEGES IN SCHEMA public GRANT SELECT ON TABLES TO \"VarholmUser\"");
            // Must follow the default privileges, which cover only tables created after them by
            // the same role.
            execChecked(conn.get(), schemaSql().toStdString());
        } catch (...) {
            stopServer(m_folder);
            throw;
        }
        // The data folder can be copied as plain files only while no server is writing to it.
        stopServer(m_folder);
    }
    ~Template()
    {
        removeFolder(m_folder);
        releaseGuard(m_guard);
    }
    std::string data() const { return m_folder + "/data"; }

private:
    std::string m_folder;
    int m_guard;
};

Template* templateInstance = nullptr;

void removeTemplate()
{
    delete templateInstance;
    templateInstance = nullptr;
}

const Template& clusterTemplate()
{
    if (!templateInstance) {
        templateInstance = new Template;
        std::atexit(removeTemplate);
    }
    return *templateInstance;
}

TestCluster* sharedInstance = nullptr;

} // namespace

// The port is free but not reserved once the socket closes, which is why TestCluster::start()
// tries more than once.
int freeLoopbackPort()
{
    const int s = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    if (s < 0 || bind(s, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0
        || getsockname(s, reinterpret_cast<sockaddr*>(&addr), &len) != 0) {
        if (s >= 0)
            close(s);
        throw std::runtime_error("TestCluster: no free port");
    }
    close(s);
    return ntohs(addr.sin_port);
}

TestCluster::TestCluster()
{
    const std::string source = clusterTemplate().data();
    m_folder = makeFolder();
    m_guardPipe = startGuard(m_folder);
    m_log = StatementLog(m_folder + "/server.log");
    QProcess cp;
    // With -a the owner and mode are kept, and the server insists on owning a private data folder.
    // The template's cluster.conf comes along too, until start() writes this folder's own.
    cp.start("cp", {"-a", QString::fromStdString(source), QString::fromStdString(m_folder + "/data")});
    if (!cp.waitForFinished(60000) || cp.exitCode() != 0)
        throw std::runtime_error("TestCluster: copying the template failed");
}

TestCluster::~TestCluster()
{
    try {
        stop();
    } catch (...) {
        // The guard still stops it with the folder's removal below.
    }
    removeFolder(m_folder);
    releaseGuard(m_guardPipe);
}

void TestCluster::start()
{
    if (m_running)
        return;
    // Another process may take the port between choosing and binding it: choose again.
    for (int attempt = 0;; ++attempt) {
        // A start after a stop keeps the earlier port on its first attempt. Any failure leads to a
        // new port, and the third one is passed on to the caller.
        if (m_port == 0 || attempt > 0) {
            m_port = freeLoopbackPort();
            writeClusterConf(m_folder, m_port);
        }
        try {
            startServer(m_folder);
            break;
        } catch (const std::exception&) {
            if (attempt == 2)
                throw;
        }
    }
    m_running = true;
}

void TestCluster::stop()
{
    if (!m_running)
        return;
    stopServer(m_folder);
    m_running = false;
}

// Goes past the port choice in start(), so clients can reconnect with the same settings. It relies
// on an earlier start() having written cluster.conf.
void TestCluster::restart()
{
    stop();
    startServer(m_folder);
    m_running = true;
}

ConnectionSettings TestCluster::settings() const
{
    ConnectionSettings s;
    s.HostName = host();
    s.Port = m_port;
    s.Database = database();
    s.User = loginUser();
    s.Password = loginPassword();
    return s;
}

void TestCluster::configure(TZConnection& connection) const
{
    settings().applyTo(connection);
}

// The session lasts for this one call, so a SET or a temporary table is gone by the next.
void TestCluster::superuserExec(const std::string& sql, const std::string& database) const
{
    execChecked(superuserSession(database).get(), sql);
}

pg::Conn TestCluster::superuserSession(const std::string& database) const
{
    return superuserConnection(m_folder, m_port, database);
}

void TestCluster::resetDatabase() const
{
    // The drop waits while another session's open transaction uses one of the tables. The resets
    // reach only sessions opened afterwards. The new tables are readable by the login role through
    // the template's default privileges.
    superuserExec("DROP TABLE IF EXISTS tovra_2007_kliens_info, tovra_2007_nav_szamla_kuldes, tovra_2007_nav_hiba;\n"
                  "ALTER ROLE \"VarholmUser\" RESET ALL;\n"
                  "ALTER DATABASE \"Varholm_Data\" RESET ALL;\n"
                  + schemaSql().toStdString());
}

void TestCluster::createDatabase(const std::string& name, const std::string& encoding) const
{
    const std::string quotedName = "\"" + name + "\"";
    // Dropping and creating a database cannot run inside a transaction, which one string with both
    // would be, hence two calls. They go through "postgres", as a session cannot drop the database
    // it is in. The name must hold no double quote.
    superuserExec("DROP DATABASE IF EXISTS " + quotedName, "postgres");
    // The C locale goes with every encoding.
    superuserExec("CREATE DATABASE " + quotedName + " ENCODING " + sqlLiteral(encoding)
                      + " LC_COLLATE 'C' LC_CTYPE 'C' TEMPLATE template0",
                  "postgres");
    // The default privileges belong to Varholm_Data alone, so a database made from template0 needs
    // this grant after its tables exist.
    superuserExec(schemaSql().toStdString()
                      + "GRANT SELECT ON ALL TABLES IN SCHEMA public TO \"VarholmUser\";",
                  name);
}

TestCluster& sharedCluster()
{
    // The pointer is set only after a successful start, so after a failed one the next call begins
    // afresh.
    if (!sharedInstance) {
        auto cluster = std::make_unique<TestCluster>();
        cluster->start();
        sharedInstance = cluster.release();
        // Registered once, even if the cluster is stopped and made again. Handlers run in reverse
        // order, so this one comes before removeTemplate, which the constructor above registered
        // earlier.
        static const bool registered = (std::atexit(stopSharedCluster), true);
        (void)registered;
    }
    return *sharedInstance;
}

TestCluster* runningSharedCluster() { return sharedInstance; }

void stopSharedCluster()
{
    delete sharedInstance;
    sharedInstance = nullptr;
}

// Doubles single quotes and leaves backslashes alone, as standard_conforming_strings, on by
// default, expects: pa\ss'word becomes 'pa\ss''word'.
std::string sqlLiteral(const std::string& value)
{
    std::string out = "'";
    for (char c : value) {
        if (c == '\'')
            out += '\'';
        out += c;
    }
    return out + "'";
}
