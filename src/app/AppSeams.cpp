/*
 * Assembles the window's surroundings for a real run, with file locations worked out at start.
 */
#include "app/AppSeams.h"

#include "cache/AnswerCache.h"
#include "state/WindowState.h"

#include <QApplication>
#include <QFileInfo>

ConnectionLog programConnectionLog()
{
    return ConnectionLog(ConnectionLog::defaultFolder(QCoreApplication::applicationFilePath()),
                         QStringLiteral("ZConnection1_debug.txt"));
}

// The clock and cursor are declared before the check that uses them, and m_seams last, as it
// refers to the others.
ProgramSeams::ProgramSeams(const QString& title)
    : m_boxes(title, QFileInfo(QCoreApplication::applicationFilePath()).fileName()),
      m_check(m_clock, programConnectionLog(), &m_cursor),
      m_seams{m_boxes, m_check, defaultMemoCapacity, &m_clock}
{
    m_seams.stateFile = windowStateFilePath();
    m_seams.answerCacheFolder = cache::answerCacheFolder();
}
