// One run of the program inside an existing application object.
#pragma once

#include <QString>

struct AppSeams;

// Reads the settings, builds the main window, shows it and runs the event loop until it
// quits. Returns 0 after a normal end, 1 when the start failed (the fatal box said why;
// no window was shown).
int runProgram(AppSeams& seams, const QString& settingsFile);
