// A whole process started with a pipe on descriptor 3 for its notes (ProbeNotes.h), and waited
// for to its end: the moments it noted, on the same monotonic clock as its start and end.
#pragma once

#include <map>
#include <string>
#include <vector>

struct NotedRun {
    double startNs = 0; // just before the process was started
    double endNs = 0;   // just after its end was seen
    std::map<std::string, long long> notes;

    bool has(const std::string& word) const { return notes.count(word) != 0; }
    // The noted moment `word`, in milliseconds from the start.
    double msAt(const std::string& word) const;
};

// The monotonic clock in nanoseconds.
double monotonicNs();

// Starts `argv` (a path, not looked up) and waits for its end; raises unless it exits with 0.
NotedRun runNoting(const std::vector<std::string>& argv);
