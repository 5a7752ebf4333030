#include "ProcessBenchmarks.h"

#include "db/Queries.h"
#include "db/TZConnection.h"
#include "TestCluster.h"

#include <QCoreApplication>
#include <QFile>
#include <benchmark/benchmark.h>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <spawn.h>
#include <stdexcept>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

const double loadTimerMs = 1000;

double nowNs()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return double(now.tv_sec) * 1e9 + double(now.tv_nsec);
}

// The settings file the program reads: the cluster's login role, private to the user.
std::string writeSettings(const QString& folder, const TestCluster& cluster)
{
    const QString path = folder + QStringLiteral("/verolita.ini");
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        throw std::runtime_error("cannot write " + path.toStdString());
    QString password = QString::fromStdString(cluster.loginPassword());
    password.replace(u'\\', QStringLiteral("\\\\"));
    file.write(QStringLiteral("[Connection]\nHostName=%1\nPort=%2\nDatabase=%3\nUser=%4\nPassword=%5\n")
                   .arg(QString::fromStdString(cluster.host()))
                   .arg(cluster.port())
                   .arg(QString::fromStdString(cluster.database()), QString::fromStdString(cluster.loginUser()),
                        password)
                   .toUtf8());
    file.close();
    file.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    return path.toStdString();
}

} // namespace

ProcessBenchmarks::ProcessBenchmarks(const TestCluster& cluster, QSize windowSize)
{
    const std::string folder = QCoreApplication::applicationDirPath().toStdString();
    qputenv("VEROLITA_CONFIG", QByteArray::fromStdString(writeSettings(m_folder.path(), cluster)));
    TZConnection connection;
    cluster.configure(connection);
    Queries queries(connection);
    m_program = {folder + "/verolita_probe"};
    m_raw = {folder + "/raw_window",
             connection.connectionString(),
             queries.ZQuery3.statementText(),
             queries.ZQuery1.statementText(),
             std::to_string(windowSize.width()),
             std::to_string(windowSize.height())};
}

ProcessBenchmarks::Run ProcessBenchmarks::run(const std::vector<std::string>& argv) const
{
    int notes[2];
    if (pipe2(notes, O_CLOEXEC) != 0)
        throw std::runtime_error(std::string("pipe: ") + std::strerror(errno));
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, notes[1], 3); // dup2 clears close-on-exec
    qputenv("VEROLITA_PROBE_FD", "3");
    // The same heap settings for both: glibc gives the top of the heap back to the system on a
    // free once it exceeds the trim threshold, so a close that frees a result lying at the top
    // (the raw program's) would trim it a page at a time, and one whose result lies below other
    // blocks (the program's) would not. Neither trims while it frees here.
    qputenv("GLIBC_TUNABLES", "glibc.malloc.trim_threshold=1073741824");
    std::vector<char*> args;
    for (const std::string& arg : argv)
        args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);

    const double start = nowNs();
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(notes[1]);
    if (spawned != 0) {
        close(notes[0]);
        throw std::runtime_error("cannot start " + argv[0] + ": " + std::strerror(spawned));
    }
    std::string text;
    char buffer[256];
    for (ssize_t n; (n = read(notes[0], buffer, sizeof buffer)) != 0;) {
        if (n > 0)
            text.append(buffer, size_t(n));
        else if (errno != EINTR)
            break;
    }
    close(notes[0]);
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    const double end = nowNs();
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        throw std::runtime_error(argv[0] + " did not end with exit code 0");

    double loaded = 0, closing = 0, peak = 0;
    char word[16];
    long long number = 0;
    for (const char* line = text.c_str(); std::sscanf(line, "%15s %lld", word, &number) == 2;) {
        if (std::strcmp(word, "loaded") == 0)
            loaded = double(number);
        else if (std::strcmp(word, "closing") == 0)
            closing = double(number);
        else if (std::strcmp(word, "peak") == 0)
            peak = double(number);
        line = std::strchr(line, '\n');
        if (!line)
            break;
        ++line;
    }
    if (loaded == 0 || closing == 0 || peak == 0)
        throw std::runtime_error(argv[0] + " noted no load, close or peak");
    // The load timer's specified second is the same wait on both sides: it is left out.
    return {(loaded - start) / 1e6 - loadTimerMs, (end - closing) / 1e6, peak};
}

void ProcessBenchmarks::startUpAndClose(benchmark::State& state)
{
    Run raw, measured;
    for (auto _ : state) {
        Run r, m;
        if (m_rawFirst) {
            r = run(m_raw);
            m = run(m_program);
        } else {
            m = run(m_program);
            r = run(m_raw);
        }
        m_rawFirst = !m_rawFirst;
        state.SetIterationTime(m.startUpMs / 1e3);
        raw.startUpMs += r.startUpMs;
        raw.closeMs += r.closeMs;
        raw.peakBytes = std::max(raw.peakBytes, r.peakBytes);
        measured.closeMs += m.closeMs;
        measured.peakBytes = std::max(measured.peakBytes, m.peakBytes);
    }
    const double n = double(state.iterations());
    state.counters["raw_ms"] = raw.startUpMs / n;
    state.counters["close_ms"] = measured.closeMs / n;
    state.counters["raw_close_ms"] = raw.closeMs / n;
    state.counters["peak_rss"] = measured.peakBytes;
    state.counters["raw_peak_rss"] = raw.peakBytes;
}

void ProcessBenchmarks::registerAll()
{
    benchmark::RegisterBenchmark("process/start-up",
                                 [this](benchmark::State& state) {
                                     try {
                                         startUpAndClose(state);
                                     } catch (const std::exception& e) {
                                         state.SkipWithError(e.what());
                                     }
                                 })
        ->Unit(benchmark::kMillisecond)
        ->UseManualTime()
        ->Iterations(1);
}
