// The peer table: the program and plain programs over the window's two statements on the same
// data, each run as a whole process, taking turns with the first of each turn rotating. Each is
// started from GNU time, a small process, so that the peak memory it reports is the program's
// own: a child's rusage also counts its parent's peak from before the exec.
#pragma once

#include <QTemporaryDir>
#include <ostream>
#include <string>
#include <vector>

struct NotedRun;
class TestCluster;

class PeerRuns {
public:
    explicit PeerRuns(const TestCluster& cluster);

    // One untimed run of the program, then `runs` turns. Prints the medians as the rows of a
    // markdown table (with its title lines) to `out`, and the same figures tab-separated to
    // `figures` when given: name, rows, first screen ms, every row ms, whole run ms, peak bytes
    // (-1 where a program has no such moment).
    void run(int runs, int rows, std::ostream& out, std::ostream* figures);

private:
    struct Peer {
        std::string name;
        std::vector<std::string> argv;
    };
    struct Times {
        double firstScreenMs = -1;
        double everyRowMs = -1;
        double wholeMs = 0;
        double peakBytes = 0;
    };

    std::vector<Peer> peers(int width, int height) const;
    NotedRun timed(const std::vector<std::string>& argv) const;
    static Times timesOf(const NotedRun& run);

    QTemporaryDir m_folder;
    std::string m_binaries;
    std::string m_time;
    std::string m_connection;
    std::string m_errorLog;
    std::string m_submissions;
};
