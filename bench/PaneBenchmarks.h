// The text pane on its own cluster: filling, painting and clicking it with a status answer
// of 16 MiB against one of 4 kB, a row move against raw libpq plus the layout of what the
// pane shows, and the memory the pane adds to libpq's result.
#pragma once

void registerPaneBenchmarks();
