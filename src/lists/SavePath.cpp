#include "lists/SavePath.h"

#include <QFileDialog>

QString askSavePathInDialog(QWidget* parent, const QString& suggested)
{
    return QFileDialog::getSaveFileName(parent, QStringLiteral(u"Exportálás CSV-be"), suggested,
                                        QStringLiteral(u"CSV-fájl (*.csv)"));
}
