// The application's title, derived from its program file's name.
#pragma once

#include <QString>

// Drops the directory, cuts at the first ".", lower-cases all but the first character:
// "/opt/PROJECT1.EXE" gives "Project1".
QString applicationTitle(const QString& programFilePath);
