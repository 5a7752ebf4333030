// The first sheet of an .xlsx workbook as written, read back with unzip: every cell with its
// type, value and look, the frozen rows and the column widths.
#pragma once

#include <QMap>
#include <QString>
#include <QStringList>
#include <vector>

struct XlsxCell {
    QString type;   // the cell's t: "n" (or none) a number, "s" a shared text, "inlineStr", "str"...
    QString value;  // the number as written, or the text itself
    bool bold = false;
    QString format; // the number format's code; empty: General
};

struct XlsxSheet {
    // By reference ("A1"); a cell not written is absent.
    QMap<QString, XlsxCell> cells;
    int frozenRows = 0;
    std::vector<double> widths; // by column, 0 where none is set
    QString name;
    QString error; // why it could not be read; empty: read

    // Reads `path`; fills `error` when unzip or the XML fails.
    static XlsxSheet read(const QString& path);
};
