// Reads a test cluster's server log: what each session sent, as the server saw it.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// One message of the server log; a multi-line statement is one entry.
struct LogEntry {
    int pid = 0;          // the backend, so sessions can be told apart
    std::string user;     // empty for the server's own processes
    std::string application; // the session's application_name
    std::string level;    // LOG, ERROR, FATAL, ...
    std::string message;  // the text after "LEVEL:  "
    std::string detail;   // the DETAIL line that came with it, e.g. "parameters: $1 = '-5'"
};

// Something a client sent, recognised from the log.
struct Sent {
    enum Kind { Statement, Parse, Bind, Execute };
    Kind kind;
    int pid;
    std::string name;       // the prepared statement's name; empty for a simple statement
    std::string text;       // the statement text
    std::string parameters; // "$1 = '-5'" for an execute with parameters
    std::string application; // the session's application_name
};

class StatementLog {
public:
    using Mark = std::uint64_t;

    StatementLog() = default;
    explicit StatementLog(std::string path) : m_path(std::move(path)) {}

    // The current end of the log; since(mark) returns what is logged after it.
    Mark mark() const;
    std::vector<LogEntry> since(Mark mark) const;
    std::vector<LogEntry> all() const { return since(0); }

    // Polls until the entries since `mark` satisfy `done`: for what a backend logs after it
    // answered, such as its disconnection.
    bool waitFor(Mark mark, const std::function<bool(const std::vector<LogEntry>&)>& done,
                 std::chrono::milliseconds limit = std::chrono::seconds(10)) const;
    // Waits for the disconnection of backend `pid` after `mark`; pid 0: of any backend.
    bool waitForDisconnection(Mark mark, int pid = 0) const;

private:
    std::string m_path;
};

// Whether the entry is a backend's disconnection.
bool isDisconnection(const LogEntry& entry);
// What the sessions of `user` sent, in log order.
std::vector<Sent> sentBy(const std::vector<LogEntry>& entries, const std::string& user);
// The texts of the simple statements among them.
std::vector<std::string> simpleStatements(const std::vector<Sent>& sent);
// The names of the sent items of one kind.
std::vector<std::string> namesOf(const std::vector<Sent>& sent, Sent::Kind kind);
// The texts among them that begin, end or shape a transaction.
std::vector<std::string> transactionStatements(const std::vector<Sent>& sent);
// The backend pids that logged a connection of `user`.
std::vector<int> sessionsOf(const std::vector<LogEntry>& entries, const std::string& user);
