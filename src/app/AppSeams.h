// What the window takes from outside: the boxes, the connection check and the pane limit.
#pragma once

#include "boxes/ErrorBoxes.h"
#include "controls/WaitCursor.h"
#include "db/Clock.h"
#include "db/ConnectionCheck.h"
#include "lists/SavePath.h"
#include "xlsx/XlsxExport.h"

#include <QtGlobal>

// Values above this are not loaded into a pane; they show a note instead.
constexpr qsizetype defaultMemoCapacity = 16 * 1024 * 1024;

struct AppSeams {
    ErrorBoxes& boxes;
    ConnectionCheck& check;
    qsizetype memoCapacity = defaultMemoCapacity;
    const Clock* clock = nullptr; // "now" of the list's marks; nullptr: the system clock
    SavePathQuestion askSavePath = askSavePathInDialog; // where a list is exported to
    QString stateFile = QString(); // where the window with extras remembers its state; empty: nowhere
    QString answerCacheFolder = QString(); // where the answers read with extras are kept; empty: nowhere
    int sheetRows = xlsxSheetRows; // the rows an .xlsx export's sheet holds
};

// The connection check's log of a real run, in a folder named after the program file in the
// user's temporary folder.
ConnectionLog programConnectionLog();

// The seams of a real run: system clock, message boxes, the log beside the program's name.
class ProgramSeams {
public:
    // `title` captions the standard error box.
    explicit ProgramSeams(const QString& title);

    AppSeams& seams() { return m_seams; }
    ErrorBoxes& boxes() { return m_boxes; }

private:
    SystemClock m_clock;
    WaitCursor m_cursor;
    MessageBoxes m_boxes;
    ConnectionCheck m_check;
    AppSeams m_seams;
};
