// What the program says on a terminal: the answers to --help and --version, and where the
// settings came from when a start fails. The window itself takes no arguments of its own.
#pragma once

#include <QString>
#include <QStringList>
#include <optional>

// When an argument is --help (-h) or --version, prints the answer to standard output and
// returns the exit code (0; 1 when the answer could not be written); otherwise returns nothing and every argument goes to the
// application object as before. Needs no display.
std::optional<int> answerCommandLine(int argc, char* argv[]);

// --setup: the connection dialog before the window; --setup-if-missing: the dialog only while
// there is no settings file (the menu entry's start).
enum class SetupRequest { None, Always, IfMissing };
SetupRequest setupRequest(const QStringList& arguments);

// One line naming the settings file that was read, or saying that there was none and where
// it was looked for. Names no setting's value.
QString settingsSourceLine(const QString& settingsFile);
