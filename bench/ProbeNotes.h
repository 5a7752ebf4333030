// What a measured process notes for the benchmark that started it, one line each on the
// descriptor named by VEROLITA_PROBE_FD: a word and a number.
#pragma once

#include "PeakMemory.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <unistd.h>

inline void note(const char* what, long long value)
{
    const char* fd = std::getenv("VEROLITA_PROBE_FD");
    if (!fd)
        return;
    char line[64];
    const int length = std::snprintf(line, sizeof line, "%s %lld\n", what, value);
    if (write(std::atoi(fd), line, size_t(length)) != length)
        std::abort();
}

// The monotonic clock in nanoseconds, comparable across processes.
inline void noteMoment(const char* what)
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    note(what, static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec);
}

// The process's peak resident memory in bytes. Its own: the kernel's rusage of a child also
// counts the parent's peak from before the exec.
inline void notePeakMemory() { note("peak", statusBytes("VmHWM:")); }
