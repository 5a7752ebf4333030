/*
 * Asks for the export's path in a save dialog whose title and filter follow the suggested name:
 * the ending ".xlsx" selects the workbook, anything else CSV.
 */
#include "lists/SavePath.h"

#include <QFileDialog>

QString askSavePathInDialog(QWidget* parent, const QString& suggested)
{
    if (suggested.endsWith(QStringLiteral(".xlsx")))
        return QFileDialog::getSaveFileName(parent, QStringLiteral(u"Exportálás Excelbe"), suggested,
                                            QStringLiteral(u"Excel-munkafüzet (*.xlsx)"));
    return QFileDialog::getSaveFileName(parent, QStringLiteral(u"Exportálás CSV-be"), suggested,
                                        QStringLiteral(u"CSV-fájl (*.csv)"));
}
