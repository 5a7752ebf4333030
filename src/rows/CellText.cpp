/*
 * Makes the text that a list cell shows for one field's value. cellText deals with NULL first,
 * then with dates beyond the calendar, which keep the server's text, and only then chooses by the
 * field's kind. DisplayFormats::fromSystem supplies the date and time formats it is given.
 */
#include "rows/CellText.h"

#include "db/Fields.h"

#include <QLocale>

namespace {

// Qt's long time format names the time zone ("t"); the user's clock shows none.
QString withoutTimeZone(const QString& format)
{
    QString result;
    // Text between apostrophes is literal in a Qt format, so a "t" there stays. "HH:mm:ss t" loses
    // its "t", and the trim at the end removes the blank left behind.
    bool quoted = false;
    for (const QChar c : format) {
        if (c == u'\'')
            quoted = !quoted;
        if (!quoted && c == u't')
            continue;
        result += c;
    }
    return result.trimmed();
}

QString bytesText(QByteArrayView bytes)
{
    return QString::fromLocal8Bit(bytes);
}

// A cell shows its text on one line: each line break reads as a blank.
QString oneLine(QString text)
{
    if (!text.contains(u'\n') && !text.contains(u'\r'))
        return text;
    // The pair goes first, so that "a\r\nb" gets one blank and not two.
    text.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
    text.replace(u'\r', u' ');
    text.replace(u'\n', u' ');
    return text;
}

} // namespace

DisplayFormats DisplayFormats::fromSystem()
{
    const QLocale locale = QLocale::system();
    return {locale.dateFormat(QLocale::ShortFormat), withoutTimeZone(locale.timeFormat(QLocale::LongFormat))};
}

QString cellText(const TField& field, int row, const DisplayFormats& formats)
{
    if (field.isNullAt(row))
        return {};
    if (field.beyondCalendarAt(row)) {
        const std::string_view text = field.textAt(row);
        return bytesText(QByteArrayView(text.data(), qsizetype(text.size())));
    }
    switch (field.kind()) {
    case FieldKind::Integer:
        return QString::number(field.integerAt(row));
    case FieldKind::String: {
        const std::string_view text = field.textAt(row);
        QString shown = oneLine(bytesText(QByteArrayView(text.data(), qsizetype(text.size()))));
        // The words are looked up by the text already put on one line, not by the raw value.
        if (const TField::ValueWords words = field.valueWords())
            return words(shown);
        return shown;
    }
    case FieldKind::Date:
        return field.dateAt(row).toString(formats.shortDate);
    case FieldKind::Time:
        return field.timeAt(row).toString(formats.longTime);
    case FieldKind::DateTime: {
        const QString date = field.dateAt(row).toString(formats.shortDate);
        const QTime time = field.timeAt(row);
        // 00:00:00 counts as a date without a time; 00:00:01 shows both parts.
        if (time == QTime(0, 0))
            return date;
        return date + u' ' + time.toString(formats.longTime);
    }
    case FieldKind::Blob:
        return bytesText(field.bytesAt(row));
    }
    return {};
}
