/*
 * Joins the message boxes, wait cursor and connection check into one bundle of seams, and switches
 * the application-wide wait cursor.
 */
#include "AppSeams.h"

#include <QApplication>
#include <QFileInfo>

void WaitCursor::show()
{
    // Qt stacks override cursors, so each call needs its own restore().
    QApplication::setOverrideCursor(Qt::WaitCursor);
}

void WaitCursor::restore()
{
    QApplication::restoreOverrideCursor();
}

ProgramSeams::ProgramSeams(const QString& title)
    : m_boxes(title, QFileInfo(QCoreApplication::applicationFilePath()).fileName()),
      m_check(m_clock,
              ConnectionLog(ConnectionLog::defaultFolder(QCoreApplication::applicationFilePath()),
                            QStringLiteral("ZConnection1_debug.txt")),
              &m_cursor),
      m_seams{m_boxes, m_check}
{
}
