/*
 * Runs a program to its end and collects the timed notes it writes to a pipe. runNoting gives the
 * child the write end as descriptor 3, names that number in an environment variable, reads until
 * the pipe closes, then waits for the exit; the notes are parsed only after exit code 0.
 */
#include "NotedRun.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <spawn.h>
#include <sstream>
#include <stdexcept>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

// One note a line: a word and a number.
std::map<std::string, long long> parseNotes(const std::string& text)
{
    std::map<std::string, long long> notes;
    std::istringstream lines(text);
    std::string word;
    long long number = 0;
    while (lines >> word >> number)
        notes[word] = number;
    return notes;
}

} // namespace

// Notes must be on the monotonic clock of startNs: a start of 5000000 and a note of 7500000 give
// 2.5 ms. A word that was not noted throws.
double NotedRun::msAt(const std::string& word) const { return (double(notes.at(word)) - startNs) / 1e6; }

double monotonicNs()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return double(now.tv_sec) * 1e9 + double(now.tv_nsec);
}

NotedRun runNoting(const std::vector<std::string>& argv)
{
    int notes[2];
    if (pipe2(notes, O_CLOEXEC) != 0)
        throw std::runtime_error(std::string("pipe: ") + std::strerror(errno));
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, notes[1], 3); // dup2 clears close-on-exec
    setenv("VEROLITA_PROBE_FD", "3", 1);
    std::vector<char*> args;
    for (const std::string& arg : argv)
        args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);

    NotedRun run;
    run.startNs = monotonicNs();
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // While this process held the write end open, the read below would never see the end of the
    // pipe.
    close(notes[1]);
    // posix_spawn returns its error number and need not set errno.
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
    run.endNs = monotonicNs();
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        throw std::runtime_error(argv[0] + " did not end with exit code 0");
    run.notes = parseNotes(text);
    return run;
}
