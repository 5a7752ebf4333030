// The process's resident memory as the kernel counts it, and its peak, which can be set back
// to the present so that the peak of one stretch of work can be read.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <cstring>

// A line of /proc/self/status in bytes ("VmRSS:", "VmHWM:"); 0 when it cannot be read.
inline long long statusBytes(const char* field)
{
    FILE* status = std::fopen("/proc/self/status", "r");
    if (!status)
        return 0;
    char line[256];
    long long kib = 0;
    const size_t length = std::strlen(field);
    while (std::fgets(line, sizeof line, status)) {
        if (std::strncmp(line, field, length) == 0)
            kib = std::atoll(line + length);
    }
    std::fclose(status);
    return kib * 1024;
}

// Sets the peak (VmHWM) back to the memory resident now.
inline bool resetPeakMemory()
{
    FILE* refs = std::fopen("/proc/self/clear_refs", "w");
    if (!refs)
        return false;
    const bool written = std::fputs("5", refs) >= 0;
    return std::fclose(refs) == 0 && written;
}
