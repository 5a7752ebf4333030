/*
 * Reads the first worksheet file of an .xlsx into plain values that tests can compare. member()
 * has unzip print one XML file of the archive, and read() parses four of them in turn. Shared
 * strings and styles come before the sheet, because cells refer to both by index. Failures end up
 * in sheet.error instead of being thrown.
 */
#include "XlsxSheet.h"

#include <QProcess>
#include <QRegularExpression>
#include <QXmlStreamReader>

namespace {

QByteArray member(const QString& path, const QString& name, QString& error)
{
    QProcess unzip;
    unzip.start(QStringLiteral("unzip"), {QStringLiteral("-p"), path, name});
    if (!unzip.waitForFinished(60000) || unzip.exitStatus() != QProcess::NormalExit) {
        error = QStringLiteral("unzip did not finish: ") + unzip.errorString();
        return {};
    }
    // A missing file gives empty data and no error, so a workbook without shared strings is still
    // read.
    if (unzip.exitCode() == 11) // no such member
        return {};
    if (unzip.exitCode() != 0)
        error = QStringLiteral("unzip: ") + QString::fromLocal8Bit(unzip.readAllStandardError());
    return unzip.readAllStandardOutput();
}

// Characters XML cannot hold are written as _xHHHH_.
QString unescaped(const QString& text)
{
    static const QRegularExpression escape(QStringLiteral("_x([0-9A-Fa-f]{4})_"));
    QString out;
    qsizetype from = 0;
    // For a_x000A_b the match covers positions 1 to 7: "a", a line feed and then "b" are added.
    // Replaced text is not searched again, so _x005F_x000A_ gives the literal _x000A_.
    for (auto it = escape.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        out += QStringView(text).mid(from, m.capturedStart() - from);
        out += QChar(m.captured(1).toUShort(nullptr, 16));
        from = m.capturedEnd();
    }
    out += QStringView(text).mid(from);
    return out;
}

// The text of an <si> or <is>: its <t>s together.
QString textsUntilEnd(QXmlStreamReader& xml, QStringView end)
{
    QString text;
    // Text with mixed looks is split into several t elements, which are joined here. Stopping at
    // Invalid keeps broken XML from looping forever.
    while (xml.readNext() != QXmlStreamReader::Invalid && !(xml.isEndElement() && xml.name() == end)) {
        if (xml.isStartElement() && xml.name() == u"t")
            text += unescaped(xml.readElementText());
    }
    return text;
}

} // namespace

XlsxSheet XlsxSheet::read(const QString& path)
{
    XlsxSheet sheet;
    QStringList shared;
    QXmlStreamReader strings(member(path, QStringLiteral("xl/sharedStrings.xml"), sheet.error));
    while (!strings.atEnd()) {
        // Each si adds one entry, even an empty one, since cells name a string by its position.
        if (strings.readNext() == QXmlStreamReader::StartElement && strings.name() == u"si")
            shared << textsUntilEnd(strings, u"si");
    }

    // The looks: fonts (bold or not), number formats by id, and the cell styles joining them.
    QMap<int, QString> formats{{0, QString()}, {14, QStringLiteral("m/d/yyyy")}};
    std::vector<bool> boldFonts;
    std::vector<std::pair<int, int>> styles; // font, number format
    QXmlStreamReader look(member(path, QStringLiteral("xl/styles.xml"), sheet.error));
    bool inFonts = false, inCellStyles = false;
    while (!look.atEnd()) {
        look.readNext();
        const auto name = look.name();
        if (look.isStartElement() && name == u"numFmt") {
            // The two flags follow the start and end of their containers. They keep out the font
            // and xf elements found elsewhere in the styles, which would shift the indexes that
            // cells and styles use.
            formats[look.attributes().value("numFmtId").toInt()] = look.attributes().value("formatCode").toString();
        } else if (name == u"fonts" || name == u"cellXfs") {
            (name == u"fonts" ? inFonts : inCellStyles) = look.isStartElement();
        } else if (inFonts && look.isStartElement() && name == u"font") {
            boldFonts.push_back(false);
        } else if (inFonts && look.isStartElement() && name == u"b") {
            boldFonts.back() = true;
        } else if (inCellStyles && look.isStartElement() && name == u"xf") {
            styles.emplace_back(look.attributes().value("fontId").toInt(), look.attributes().value("numFmtId").toInt());
        }
    }

    QXmlStreamReader xml(member(path, QStringLiteral("xl/worksheets/sheet1.xml"), sheet.error));
    while (!xml.atEnd()) {
        xml.readNext();
        if (!xml.isStartElement())
            continue;
        const QXmlStreamAttributes a = xml.attributes();
        // Only in the frozen state is ySplit a number of rows.
        if (xml.name() == u"pane" && a.value("state") == u"frozen") {
            sheet.frozenRows = a.value("ySplit").toInt();
        } else if (xml.name() == u"col") {
            // One col element covers a range counted from 1: min 2 and max 3 set widths[1] and
            // widths[2].
            for (int column = a.value("min").toInt(); column <= a.value("max").toInt(); ++column) {
                if (sheet.widths.size() < size_t(column))
                    sheet.widths.resize(size_t(column));
                sheet.widths[size_t(column) - 1] = a.value("width").toDouble();
            }
        } else if (xml.name() == u"c") {
            XlsxCell cell;
            const QString reference = a.value("r").toString();
            cell.type = a.value("t").toString();
            // A cell without a style attribute gets 0, the first style. An index past the list
            // leaves the cell's look at its defaults.
            const size_t style = a.value("s").toUInt();
            if (style < styles.size()) {
                cell.bold = size_t(styles[style].first) < boldFonts.size() && boldFonts[size_t(styles[style].first)];
                cell.format = formats.value(styles[style].second, QStringLiteral("?"));
            }
            while (xml.readNext() != QXmlStreamReader::Invalid && !(xml.isEndElement() && xml.name() == u"c")) {
                if (xml.isStartElement() && xml.name() == u"v")
                    cell.value = xml.readElementText();
                else if (xml.isStartElement() && xml.name() == u"is")
                    cell.value = textsUntilEnd(xml, u"is");
            }
            // For type "s" the value read so far is an index into the shared strings; other types
            // keep the text as stored, so a date stays a number.
            if (cell.type == u"s")
                cell.value = shared.value(cell.value.toInt(), QStringLiteral("?"));
            sheet.cells[reference] = cell;
        }
    }
    // A missing sheet1.xml shows up here, as empty data is a parse error. An earlier error is
    // kept.
    if (xml.hasError() && sheet.error.isEmpty())
        sheet.error = xml.errorString();

    QXmlStreamReader book(member(path, QStringLiteral("xl/workbook.xml"), sheet.error));
    while (!book.atEnd()) {
        if (book.readNext() == QXmlStreamReader::StartElement && book.name() == u"sheet") {
            sheet.name = book.attributes().value("name").toString();
            break;
        }
    }
    return sheet;
}
