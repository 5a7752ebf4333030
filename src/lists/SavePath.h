// Where a list is exported to: asked of the user, or of a test.
#pragma once

#include <QString>
#include <functional>

class QWidget;

// Asks for the file to export to; empty when the user cancels.
using SavePathQuestion = std::function<QString(QWidget* parent, const QString& suggested)>;
// The standard file dialog, for a CSV file or an .xlsx workbook as `suggested` ends.
QString askSavePathInDialog(QWidget* parent, const QString& suggested);
