/*
 * Turns a decoded status answer into the indented Hungarian lines of the view, and those lines
 * into plain text. decodedLines puts the outcome of the whole answer first as the title, and that
 * outcome picks what follows: a sentence on why there is no result, or a block per invoice built
 * by addResult. The helpers append to one vector, so the order of the calls is the order on
 * screen. Breaks inside the answer's own texts are flattened last, and plainText relies on that to
 * give one row per line.
 */
#include "nav/DecodedText.h"

#include <QStringList>

#include <algorithm>

namespace nav {

namespace {

// Thousands apart by plain spaces, as Hungarian writes them and as a copy can keep them.
QString bytesText(qint64 bytes)
{
    // The spaces go in from the right, so the positions still to come on the left do not shift:
    // 1234567 becomes "1234 567", then "1 234 567". Three digits or fewer skip the loop.
    QString digits = QString::number(bytes);
    for (qsizetype at = digits.size() - 3; at > 0; at -= 3)
        digits.insert(at, u' ');
    return digits + QStringLiteral(u" bájt");
}

QString pointerText(const Pointer& pointer)
{
    QStringList parts;
    if (!pointer.tag.isEmpty())
        parts << QStringLiteral(u"Hely: ") + pointer.tag;
    if (!pointer.value.isEmpty())
        parts << QStringLiteral(u"érték: ") + pointer.value;
    if (!pointer.line.isEmpty())
        parts << QStringLiteral(u"tételsor: ") + pointer.line;
    if (!pointer.originalInvoiceNumber.isEmpty())
        parts << QStringLiteral(u"eredeti számla: ") + pointer.originalInvoiceNumber;
    return parts.join(QStringLiteral(u", "));
}

// inReadingOrder sorts a copy, so the gravest message comes first here while the answer keeps its
// own order. A pointer gets a line of its own one step deeper, and none when all its parts are
// empty.
void addMessages(std::vector<DecodedLine>& lines, const std::vector<ValidationMessage>& messages, int indent)
{
    for (const ValidationMessage& message : inReadingOrder(messages)) {
        QString text = messageLevelWord(message);
        if (!message.errorCode.isEmpty())
            text += QStringLiteral(u" – ") + message.errorCode;
        if (!message.message.isEmpty())
            text += QStringLiteral(u": ") + message.message;
        lines.push_back({indent, text});
        if (!message.pointer.isEmpty())
            lines.push_back({indent + 1, pointerText(message.pointer)});
    }
}

void addResult(std::vector<DecodedLine>& lines, const ProcessingResult& result)
{
    const Outcome outcome = outcomeOf(result);
    QString heading = QStringLiteral(u"%1. számla").arg(result.index);
    if (!result.batchIndex.isEmpty())
        heading += QStringLiteral(u" (köteg %1. tétele)").arg(result.batchIndex);
    heading += QStringLiteral(u": %1 – %2").arg(invoiceStatusWord(result.invoiceStatus), outcomeWord(outcome));
    lines.push_back({0, heading, outcome});

    addMessages(lines, result.messages, 1);
    // Without a message to block the invoice, only the ABORTED status can have led to Rejected, so
    // the view says that the reason is missing.
    if (outcome == Outcome::Rejected && result.messages.empty())
        lines.push_back({1, QStringLiteral(u"A NAV nem közölte az elutasítás okát.")});
    if (outcome == Outcome::Pending)
        lines.push_back({1, QStringLiteral(u"A NAV még nem fejezte be a feldolgozást; az eredményt később "
                                           u"érdemes újra lekérdezni.")});
    // Tests whether a size is present, not whether it is above zero: an empty echo still gets a
    // line with 0 bytes.
    if (result.originalRequestBytes)
        lines.push_back({1, QStringLiteral(u"Az eredeti kérés visszaküldött tartalma: ")
                                + bytesText(*result.originalRequestBytes) + QStringLiteral(u".")});
}

// A text of the answer broken over lines or with tabs, as one line of the view.
void keepOnOneLine(QString& text)
{
    const auto breaks = [](QChar c) {
        return c == u'\n' || c == u'\r' || c == u'\t' || c == u'\v' || c == u'\f' || c == QChar::LineSeparator
            || c == QChar::ParagraphSeparator;
    };
    if (std::none_of(text.cbegin(), text.cend(), breaks))
        return;
    QString line;
    line.reserve(text.size());
    // A run of breaks leaves one space, and a break after a space adds none: "a\r\n\tb" becomes "a
    // b".
    for (const QChar c : text) {
        if (!breaks(c))
            line += c;
        else if (!line.endsWith(u' '))
            line += u' ';
    }
    text = line;
}

} // namespace

std::vector<DecodedLine> decodedLines(const StatusAnswer& answer)
{
    const Outcome outcome = outcomeOf(answer);
    std::vector<DecodedLine> lines{{0, outcomeWord(outcome), outcome, true}};
    switch (outcome) {
    case Outcome::NoAnswer:
        // missingStatusAnswer leaves the reader's error empty and a failed decoding fills it,
        // which tells NULL from an unreadable text.
        if (answer.readerError.isEmpty())
            lines.push_back({0, QStringLiteral(u"Ehhez a küldéshez nincs tárolt válasz.")});
        else
            lines.push_back({0, QStringLiteral(u"A tárolt szöveg nem a NAV állapotválasza: %1 (%2. sor, %3. oszlop).")
                                    .arg(answer.readerError)
                                    .arg(answer.line)
                                    .arg(answer.column)});
        break;
    case Outcome::BadQuery: {
        QString text = QStringLiteral(u"A NAV nem teljesítette a lekérdezést");
        if (!answer.errorCode.isEmpty())
            text += QStringLiteral(u" (") + answer.errorCode + QStringLiteral(u")");
        text += answer.message.isEmpty() ? QStringLiteral(u".") : QStringLiteral(u": ") + answer.message;
        lines.push_back({0, text});
        addMessages(lines, answer.messages, 1);
        break;
    }
    case Outcome::UnknownTransaction:
        lines.push_back({0, QStringLiteral(u"A válaszban nincs feldolgozási eredmény: a NAV nem ismeri ezt a "
                                           u"tranzakciót, vagy az egy másik adózóé.")});
        break;
    // The outcomes that get here were drawn from at least one processing result, so the title is
    // followed by at least one invoice.
    default:
        for (const ProcessingResult& result : answer.results)
            addResult(lines, result);
        break;
    }
    // Done on the finished lines, so that error codes, pointer values and the reader's error are
    // covered as well as the messages.
    for (DecodedLine& line : lines)
        keepOnOneLine(line.text);
    return lines;
}

QString plainText(const std::vector<DecodedLine>& lines)
{
    QStringList texts;
    for (const DecodedLine& line : lines)
        texts << QString(line.indent * indentWidth, u' ') + line.text;
    return texts.join(u'\n');
}

} // namespace nav
