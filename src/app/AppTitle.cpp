/*
 * Reduces a program path to a title by cutting first, then changing case.
 */
#include "app/AppTitle.h"

QString applicationTitle(const QString& programFilePath)
{
    qsizetype separator = programFilePath.lastIndexOf(u'/');
#ifdef Q_OS_WIN
    separator = qMax(separator, programFilePath.lastIndexOf(u'\\'));
#endif
    // Without a separator, -1 + 1 keeps the whole string.
    QString name = programFilePath.mid(separator + 1);
    const qsizetype dot = name.indexOf(u'.');
    if (dot >= 0)
        name.truncate(dot);
    if (name.size() > 1)
        name = name.left(1) + name.mid(1).toLower();
    return name;
}
