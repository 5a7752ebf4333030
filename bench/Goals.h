// Every goal of the benchmarks, in one table: the ratio of the program's figure to its
// baseline's that it must not exceed, from a number of rows on. The benchmarks give only
// their figures; the summary and `--check` take the goals from here.
#pragma once

#include <string>
#include <vector>

struct Goal {
    const char* figure; // as the summary names it
    double ratio;
    int fromRows;        // the goal holds at this many rows and more
};

const std::vector<Goal>& goals();
// The goal of `figure` at `rows`, 0 when it has none there.
double goalOf(const std::string& figure, int rows);

// Not a figure of one run: scripts/bench compares the open's time per row at the largest
// size with the next smaller one.
extern const char* const scaleFigure;
