#include "Goals.h"

const char* const scaleFigure = "scale: window/open per row";

const std::vector<Goal>& goals()
{
    static const std::vector<Goal> table = {
        {"window/open", 1.03, 0},
        {"open/ZQuery1 held", 1.05, 0},
        {"grid/first paint against 100 rows", 1.2, 0},
        {"grid/Page Down against a raw window", 1.2, 0},
        {"grid/Ctrl+End against a raw window", 1.2, 0},
        {"window/move against a raw window median", 1.3, 0}, // its p99 is reported: it swings by ±30%
        {"window/move sorted against a raw window median", 1.3, 0},
        {"window/move filtered against a raw window median", 1.3, 0},
        {"process/start-up", 1.3, 0}, // both sides less the load timer's 1000 ms
        {"process/start-up close", 1.5, 1000000},
        {"process/start-up peak rss", 1.2, 100000},
        {scaleFigure, 1.1, 0},
        {"pane/fill_paint_16MiB_vs_4kB", 2.0, 0},
        {"pane/click_16MiB_vs_4kB", 2.0, 0},
        {"pane/accessible_read_16MiB_vs_4kB", 2.0, 0},
        {"pane/memory_16MiB held", 1.0, 0},
        {"decode/130MB_answer", 1.2, 0},
        {"move/decoded_view", 1.1, 0},
        {"move/decoded_view median", 1.1, 0},
        {"move/decoded_view p99", 1.1, 0},
        {"list/filter_keystroke", 2.0, 0},
        {"list/sort_bizonylatszam", 1.5, 1000000},
        {"list/sort_bizonylatszam_desc", 1.5, 1000000},
        {"list/export_csv", 1.5, 0},
        {"list/memory_per_row held", 1.01, 0},
        {"answers/read", 1.25, 0}, // a throughput of 0.8x
        {"answers/window_turns p99", 1.0, 0}, // against the goal itself, 16 ms
        {"answers/window_turns max", 1.0, 0}, // 50 ms
        {"answers/digest_memory held", 0.1, 0}, // against the answers' bytes
        {"answers/cached_start received", 0.01, 0}, // a second start: answers' bytes received against all of them
        {"answers/find_keystroke", 2.0, 0}, // against the keystroke searching the cells only
        {"answers/find_keystroke longest block", 1.0, 0}, // 50 ms
        {"answers/grouping longest block", 1.0, 0}, // 50 ms, while the rows are grouped by invoice
        {"list/sort_in_window", 1.5, 1000000},
        {"list/sort_in_window longest block", 1.0, 0}, // against the goal itself, 50 ms
        {"list/find_edits_in_window longest block", 1.0, 0}, // 50 ms
    };
    return table;
}

double goalOf(const std::string& figure, int rows)
{
    for (const Goal& goal : goals()) {
        if (figure == goal.figure)
            return rows >= goal.fromRows ? goal.ratio : 0;
    }
    return 0;
}
