#include "Goals.h"

const char* const scaleFigure = "scale: window/open per row";

const std::vector<Goal>& goals()
{
    static const std::vector<Goal> table = {
        {"window/open", 1.03, 0},
        {"open/ZQuery1 held", 1.05, 0},
        {"grid/first paint against 100 rows after as much memory written", 1.2, 0},
        {"grid/Page Down against one step and its rows painted", 1.2, 0},
        {"grid/Ctrl+End against one step and its page painted", 1.2, 0},
        {"process/start-up", 1.3, 0},
        {"process/start-up close", 1.5, 1000000},
        {"process/start-up peak rss", 1.2, 100000},
        {scaleFigure, 1.1, 0},
        {"pane/fill_paint_16MiB_vs_4kB", 2.0, 0},
        {"pane/click_16MiB_vs_4kB", 2.0, 0},
        {"pane/accessible_read_16MiB_vs_4kB", 2.0, 0},
        {"pane/memory_16MiB held", 1.0, 0},
        {"pane/row_move_4kB_vs_libpq_and_layout", 1.1, 0},
        {"pane/row_move_4kB_vs_libpq_and_layout median", 1.1, 0},
        {"pane/row_move_4kB_vs_libpq_and_layout p99", 1.1, 0},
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
