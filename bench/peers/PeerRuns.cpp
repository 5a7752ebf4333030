/*
 * Builds the peer table from child processes that write notes, named numbers and moments, while
 * they run. The constructor puts the cluster's connection into this process's environment, for the
 * children to inherit, and takes the two SQL texts from the program's own queries, so the peers
 * given statements run the same ones. Then `run` learns the window's size from a first run, has
 * `peers` build the command lines with it, passes each to `timed`, and turns the notes into
 * durations with `timesOf`. A failed or incomplete run throws, so no partial table is printed.
 */
#include "peers/PeerRuns.h"

#include "db/Queries.h"
#include "db/TZConnection.h"
#include "NotedRun.h"
#include "ProgramSettings.h"
#include "TestCluster.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QStandardPaths>

#include <algorithm>
#include <cstdio>
#include <stdexcept>

namespace {

std::string found(const char* program, const char* package)
{
    const QString path = QStandardPaths::findExecutable(QString::fromLatin1(program));
    if (path.isEmpty())
        throw std::runtime_error(std::string(program) + " not found (Debian package " + package + ")");
    return path.toStdString();
}

// Sorts its own copy, so the caller's order stays. `values` must not be empty; an even count gives
// the mean of the middle two: 1, 2, 3, 10 gives 2.5.
double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

std::string grouped(long long number)
{
    std::string digits = std::to_string(number);
    // Works from the right, so positions still to be visited don't shift: 1234567 gets a comma at
    // 4, then at 1, giving 1,234,567. Stopping at 0 keeps 123456 from starting with one.
    for (int at = int(digits.size()) - 3; at > 0; at -= 3)
        digits.insert(size_t(at), ",");
    return digits;
}

std::string format(const char* pattern, double value)
{
    char text[64];
    std::snprintf(text, sizeof text, pattern, value);
    return text;
}

std::string milliseconds(double ms)
{
    // Negative stands for a moment the program never noted, as `timesOf` marks it.
    if (ms < 0)
        return "—";
    return format(ms < 100 ? "%.1f ms" : "%.0f ms", ms);
}

} // namespace

PeerRuns::PeerRuns(const TestCluster& cluster)
    : m_binaries(QCoreApplication::applicationDirPath().toStdString()), m_time(found("time", "time"))
{
    // The settings file lives in `m_folder`, a temporary directory removed with this object, so
    // the object must outlast its children.
    qputenv("VEROLITA_CONFIG", QByteArray::fromStdString(writeProgramSettings(m_folder.path(), cluster)));
    // psql and Qt's driver take the connection from libpq's environment.
    qputenv("PGHOST", QByteArray::fromStdString(cluster.host()));
    qputenv("PGPORT", QByteArray::number(cluster.port()));
    qputenv("PGDATABASE", QByteArray::fromStdString(cluster.database()));
    qputenv("PGUSER", QByteArray::fromStdString(cluster.loginUser()));
    qputenv("PGPASSWORD", QByteArray::fromStdString(cluster.loginPassword()));
    qputenv("PGCLIENTENCODING", "UTF8");
    TZConnection connection;
    cluster.configure(connection);
    Queries queries(connection);
    m_connection = connection.connectionString();
    m_errorLog = queries.ZQuery3.statementText();
    m_submissions = queries.ZQuery1.statementText();
}

std::vector<PeerRuns::Peer> PeerRuns::peers(int width, int height) const
{
    const std::string w = std::to_string(width), h = std::to_string(height);
    // `-X` keeps a user's psqlrc out of the timing, and ON_ERROR_STOP makes a failed statement end
    // psql with an error status instead of passing as a fast run.
    std::vector<Peer> all = {
        {"Verolita", {m_binaries + "/verolita_probe"}},
        {"raw libpq (`PQexec`, an empty `QTableView`)",
         {m_binaries + "/raw_window", m_connection, m_errorLog, m_submissions, w, h}},
        {"psql (`-A -t`, output to /dev/null)",
         {found("psql", "postgresql-client-15"), "-X", "-q", "-A", "-t", "-v", "ON_ERROR_STOP=1", "-o", "/dev/null",
          "-c", m_errorLog, "-c", m_submissions}},
    };
    const std::string qsql = m_binaries + "/qsql_peer";
    if (QFileInfo::exists(QString::fromStdString(qsql)))
        all.insert(all.begin() + 1, Peer{"QPSQL + `QSqlQueryModel` + `QTableView`", {qsql, m_errorLog, m_submissions, w, h}});
    return all;
}

NotedRun PeerRuns::timed(const std::vector<std::string>& argv) const
{
    // GNU time writes its line to descriptor 3, apart from the program's own output, and it comes
    // back as the note `peak_kib`. The `--` keeps time from reading the program's flags as its
    // own.
    std::vector<std::string> wrapped = {m_time, "-f", "peak_kib %M", "-o", "/dev/fd/3", "--"};
    wrapped.insert(wrapped.end(), argv.begin(), argv.end());
    NotedRun run;
    try {
        run = runNoting(wrapped);
    } catch (const std::runtime_error& e) {
        throw std::runtime_error(argv[0] + " (started from " + m_time + "): " + e.what());
    }
    // `timesOf` reads this note without checking for it.
    if (!run.has("peak_kib"))
        throw std::runtime_error(argv[0] + ": GNU time gave no peak memory");
    return run;
}

// With waiting 100, waited 350, loaded 580, shown 600, closing 900 and the end at 950 ms, the
// timer is 250 and the pause 300: first screen and every row are 350, the whole run 400. A program
// without notes keeps -1 for both moments and its full duration.
PeerRuns::Times PeerRuns::timesOf(const NotedRun& run)
{
    auto at = [&](const char* word) { return run.has(word) ? run.msAt(word) : -1.0; };
    // The program's own waits are left out: the load timer's (its actual wait, from its start to
    // its tick) and the pause before the close.
    const double timer = run.has("waiting") && run.has("waited") ? at("waited") - at("waiting") : 0;
    const double shown = at("shown");
    // Rows loaded before the first paint count only once shown; without a `loaded` note, `shown`
    // stands for both.
    const double everyRow = std::max(shown, at("loaded"));
    const double pause = run.has("closing") && everyRow >= 0 ? at("closing") - everyRow : 0;
    Times times;
    times.firstScreenMs = shown < 0 ? -1 : shown - timer;
    times.everyRowMs = everyRow < 0 ? -1 : everyRow - timer;
    times.wholeMs = (run.endNs - run.startNs) / 1e6 - timer - pause;
    times.peakBytes = double(run.notes.at("peak_kib")) * 1024;
    return times;
}

void PeerRuns::run(int runs, int rows, std::ostream& out, std::ostream* figures)
{
    // The untimed first run warms the server's and the system's caches and gives the window's size.
    const NotedRun first = timed({m_binaries + "/verolita_probe"});
    if (!first.has("width") || !first.has("height"))
        throw std::runtime_error("verolita_probe noted no window size");
    const std::vector<Peer> all = peers(int(first.notes.at("width")), int(first.notes.at("height")));

    std::vector<std::vector<Times>> times(all.size());
    for (int turn = 0; turn < runs; ++turn) {
        for (size_t i = 0; i < all.size(); ++i) {
            // With four peers, turn 1 runs 1, 2, 3, 0. Results are filed under the peer's index,
            // not its place in the turn.
            const size_t peer = (size_t(turn) + i) % all.size();
            const NotedRun run = timed(all[peer].argv);
            // Only programs that note a row count can be checked; a wrong one would make the times
            // incomparable.
            if (run.has("rows") && run.notes.at("rows") != rows)
                throw std::runtime_error(all[peer].argv[0] + " showed " + std::to_string(run.notes.at("rows"))
                                         + " rows, not " + std::to_string(rows));
            times[peer].push_back(timesOf(run));
        }
    }

    out << "| program | rows | first screen | every row | whole run | peak RSS | peak RSS per row |\n"
        << "|---|---:|---:|---:|---:|---:|---:|\n";
    for (size_t peer = 0; peer < all.size(); ++peer) {
        // Each column gets its own median, so one line's figures may come from different turns.
        auto medianOf = [&](double Times::*field) {
            std::vector<double> values;
            for (const Times& t : times[peer])
                values.push_back(t.*field);
            return median(values);
        };
        const double firstScreen = medianOf(&Times::firstScreenMs);
        const double everyRow = medianOf(&Times::everyRowMs);
        const double whole = medianOf(&Times::wholeMs);
        const double peak = medianOf(&Times::peakBytes);
        out << "| " << all[peer].name << " | " << grouped(rows) << " | " << milliseconds(firstScreen) << " | "
            << milliseconds(everyRow) << " | " << milliseconds(whole) << " | " << format("%.1f MiB", peak / 1048576)
            << " | " << grouped(static_cast<long long>(peak / rows)) << " B |\n";
        if (figures) {
            *figures << all[peer].name << '\t' << rows << '\t' << firstScreen << '\t' << everyRow << '\t' << whole
                     << '\t' << peak << '\n';
        }
    }
}
