// Heap bytes the process holds right now, as the C library counts them.
#pragma once

#include <malloc.h>

// Small blocks in the arenas plus the large ones malloc hands out as separate mappings
// (a million-row result's row index is one of those).
inline long long heapInUse()
{
    const struct mallinfo2 info = mallinfo2();
    return static_cast<long long>(info.uordblks + info.hblkhd);
}
