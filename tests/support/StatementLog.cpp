/*
 * Turns the server's log file into entries, and entries into what clients sent. A test takes a
 * mark, lets the program work, and reads the entries after the mark with since, or polls with
 * waitFor for those that come late. sentBy then sorts one user's entries into statements, parses,
 * binds and executes, and the functions after it filter that list or the entries. Nothing is
 * cached: each reading opens the file again.
 */
#include "StatementLog.h"

#include <algorithm>
#include <fstream>
#include <regex>
#include <sstream>
#include <thread>

namespace {

// Matches the cluster's log_line_prefix '%m [%p] %q%u@%d [%a] ' followed by "LEVEL:  ".
const std::regex& entryStart()
{
    // Only the prefix: std::regex recurses once per character it repeats over, and a long
    // statement's line would overflow the stack.
    static const std::regex re(R"(^\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{3} \S+ \[(\d+)\] (?:(\S*)@\S* \[(.*?)\] )?([A-Z]+):  ?)");
    // For example, "2024-03-05 14:07:09.123 UTC [4242] app@db [psql] LOG:  statement: SELECT 1"
    // gives pid 4242, user app, application psql and level LOG, and the rest is the message. The
    // user and application part is optional because %q ends the prefix there for processes without
    // a session.
    return re;
}

bool startsWith(const std::string& s, const std::string& prefix)
{
    return s.compare(0, prefix.size(), prefix) == 0;
}

// "name/portal" or "<unnamed>" as the server writes them; the portal is dropped.
std::string statementName(const std::string& logged)
{
    // "q1/p1" gives "q1"; without a slash, find returns npos and the whole name stays.
    std::string name = logged.substr(0, logged.find('/'));
    return name == "<unnamed>" ? std::string() : name;
}

} // namespace

StatementLog::Mark StatementLog::mark() const
{
    std::ifstream in(m_path, std::ios::binary | std::ios::ate);
    // A file that cannot be opened gives 0, so a later since reads from its start.
    return in ? static_cast<Mark>(in.tellg()) : 0;
}

std::vector<LogEntry> StatementLog::since(Mark mark) const
{
    std::ifstream in(m_path, std::ios::binary);
    in.seekg(static_cast<std::streamoff>(mark));
    std::vector<LogEntry> entries;
    std::string line;
    std::smatch m;
    while (std::getline(in, line)) {
        // The match must begin at the line's start, so a timestamp inside a statement does not
        // open an entry. Lines before the first entry are dropped.
        if (std::regex_search(line, m, entryStart(), std::regex_constants::match_continuous)) {
            LogEntry e;
            e.pid = std::stoi(m[1]);
            e.user = m[2];
            e.application = m[3] == "[unknown]" ? std::string() : std::string(m[3]); // the server's word for none
            e.level = m[4];
            e.message = m.suffix();
            // Sessions write to the log in turn, so a DETAIL is joined to the entry before it only
            // if both have the same pid. Otherwise it stays an entry of its own.
            if (e.level == "DETAIL" && !entries.empty() && entries.back().pid == e.pid) {
                entries.back().detail = e.message;
                continue;
            }
            entries.push_back(std::move(e));
        } else if (!entries.empty()) {
            // A statement spanning lines: the server writes its further lines after a tab.
            entries.back().message += '\n' + (startsWith(line, "\t") ? line.substr(1) : line);
        }
    }
    return entries;
}

bool StatementLog::waitFor(Mark mark, const std::function<bool(const std::vector<LogEntry>&)>& done,
                           std::chrono::milliseconds limit) const
{
    const auto deadline = std::chrono::steady_clock::now() + limit;
    for (;;) {
        // Tested before the deadline, so the log is read at least once even with a limit of 0.
        // Each round parses everything since the mark again.
        if (done(since(mark)))
            return true;
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

bool StatementLog::waitForDisconnection(Mark mark, int pid) const
{
    return waitFor(mark, [pid](const std::vector<LogEntry>& entries) {
        return std::any_of(entries.begin(), entries.end(),
                           [pid](const LogEntry& e) { return (pid == 0 || e.pid == pid) && isDisconnection(e); });
    });
}

bool isDisconnection(const LogEntry& entry)
{
    return startsWith(entry.message, "disconnection:");
}

std::vector<Sent> sentBy(const std::vector<LogEntry>& entries, const std::string& user)
{
    // Prefixes only, the statement's text being what follows them (see entryStart).
    static const std::regex parse(R"(^duration: [\d.]+ ms  parse ([^:]+): )");
    static const std::regex bind(R"(^duration: [\d.]+ ms  bind ([^:]+): )");
    static const std::regex execute(R"(^execute ([^:]+): )");
    std::vector<Sent> sent;
    std::smatch m;
    // Fills the shared m, so the branch whose test succeeded reads its own match: the name from
    // m[1] and the statement's text from the suffix.
    auto starts = [&m](const std::string& message, const std::regex& prefix) {
        return std::regex_search(message, m, prefix, std::regex_constants::match_continuous);
    };
    for (const LogEntry& e : entries) {
        if (e.user != user || e.level != "LOG")
            continue;
        // "statement: " has 11 characters. An empty statement may be logged without the last
        // space, as 10 characters, and min keeps substr from throwing there and gives an empty
        // text.
        if (startsWith(e.message, "statement: ") || e.message == "statement:")
            sent.push_back({Sent::Statement, e.pid, {}, e.message.substr(std::min<size_t>(11, e.message.size())), {}, e.application});
        else if (starts(e.message, parse))
            sent.push_back({Sent::Parse, e.pid, statementName(m[1]), m.suffix(), {}, e.application});
        else if (starts(e.message, bind))
            sent.push_back({Sent::Bind, e.pid, statementName(m[1]), m.suffix(), {}, e.application});
        else if (starts(e.message, execute)) {
            // "parameters: " has 12 characters, so "parameters: $1 = '-5'" leaves "$1 = '-5'".
            std::string params = startsWith(e.detail, "parameters: ") ? e.detail.substr(12) : std::string();
            sent.push_back({Sent::Execute, e.pid, statementName(m[1]), m.suffix(), params, e.application});
        }
    }
    return sent;
}

std::vector<std::string> simpleStatements(const std::vector<Sent>& sent)
{
    std::vector<std::string> texts;
    for (const Sent& s : sent)
        if (s.kind == Sent::Statement)
            texts.push_back(s.text);
    return texts;
}

std::vector<std::string> namesOf(const std::vector<Sent>& sent, Sent::Kind kind)
{
    std::vector<std::string> names;
    for (const Sent& s : sent)
        if (s.kind == kind)
            names.push_back(s.name);
    return names;
}

// Lists pids in log order, one for each authorized connection; an attempt refused before that is
// not counted.
std::vector<int> sessionsOf(const std::vector<LogEntry>& entries, const std::string& user)
{
    std::vector<int> pids;
    for (const LogEntry& e : entries)
        if (e.user == user && startsWith(e.message, "connection authorized: "))
            pids.push_back(e.pid);
    return pids;
}

std::vector<std::string> transactionStatements(const std::vector<Sent>& sent)
{
    // Looks only at the start of the text, after white space and in either case. PREPARE counts
    // only when TRANSACTION follows, so preparing an ordinary statement is not taken for one. A
    // prepared BEGIN appears once for each of its parse, bind and execute.
    static const std::regex transaction(
        R"(^\s*(BEGIN|COMMIT|ROLLBACK|END|ABORT|START\s+TRANSACTION|SET\s+TRANSACTION|SAVEPOINT|RELEASE|PREPARE\s+TRANSACTION))",
        std::regex::icase);
    std::vector<std::string> texts;
    for (const Sent& s : sent)
        if (std::regex_search(s.text, transaction))
            texts.push_back(s.text);
    return texts;
}
