// How long the window stays unanswering while work runs from its event loop.
#pragma once

#include "InTurns.h"

#include <functional>

// The longest the window may stay unanswering at a time: the baseline of the blocks' figures.
constexpr double blockLimitMs = 50;

// What the user waits for after `start`, run from the event loop: the time until `done`
// holds and the events left are handled (the list's paint too), and the longest the loop
// went without a turn meanwhile, as a timer firing at every turn sees it: in wall time, and
// in the thread's own processor time, which leaves out its waits for a core.
struct Blocked {
    Cost cost;
    double longestMs = 0;
    double longestCpuMs = 0; // the window thread's own processor time in its longest turn by that time
};

Blocked blockedWhile(const std::function<void()>& start, const std::function<bool()>& done);
