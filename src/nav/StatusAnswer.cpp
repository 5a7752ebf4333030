/*
 * Decodes a stored status answer from XML in one forward pass. The root fixes the kind of answer,
 * and the read methods then descend element by element, filling the structure they were given or
 * returning a new one. They share one reader, so a method that reads an element starts at its
 * start tag and must leave the reader at the matching end tag. Malformed XML stops the reader, as
 * does an error raised here, for example for an unknown root or status; the loops then end and run
 * returns an answer that holds only the error.
 */
#include "nav/StatusAnswer.h"

#include "nav/Outcome.h"

#include <QXmlStreamReader>
#include <algorithm>

namespace nav {

namespace {

// Elements are matched by namespace URI as well as by name: a root under another URI is refused, a
// child under another one is skipped.
const QString apiNamespace = QStringLiteral("http://schemas.nav.gov.hu/OSA/3.0/api");
const QString commonNamespace = QStringLiteral("http://schemas.nav.gov.hu/NTCA/1.0/common");

// Reads one answer top-down; elements it does not need are skipped, so later additions to
// the schema pass through unnoticed.
class Decoder {
public:
    explicit Decoder(const QByteArray& bytes) : m_reader(bytes) {}

    // Gives the whole answer or none of it: a document cut off after its third invoice does not
    // yield the first two. The reader cannot go back, so one Decoder serves one call.
    StatusAnswer run()
    {
        StatusAnswer answer;
        if (m_reader.readNextStartElement())
            readRoot(answer);
        // The rest of the document must be well-formed too.
        while (!m_reader.atEnd())
            m_reader.readNext();
        if (m_reader.hasError()) {
            // A fresh object, because `answer` may by now have its kind and some results set. Its
            // default kind is NotAnAnswer.
            StatusAnswer notAnAnswer;
            notAnAnswer.readerError = m_reader.errorString();
            notAnAnswer.line = m_reader.lineNumber();
            notAnAnswer.column = m_reader.columnNumber();
            return notAnAnswer;
        }
        return answer;
    }

private:
    // Compares the resolved namespace, so the prefix that a document chooses for it does not
    // matter.
    bool is(const QString& ns, QLatin1StringView name) const
    {
        return m_reader.name() == name && m_reader.namespaceUri() == ns;
    }
    // The prefix conventions differ in which namespace some children are written in.
    bool isEither(QLatin1StringView name) const { return is(apiNamespace, name) || is(commonNamespace, name); }

    // Reads up to the element's end tag. A child element inside the text is an error for the
    // reader, and so makes the whole answer unreadable.
    QString text() { return m_reader.readElementText(); }

    void readRoot(StatusAnswer& answer)
    {
        if (is(apiNamespace, QLatin1StringView("QueryTransactionStatusResponse")))
            answer.kind = StatusAnswer::Kind::Status;
        else if (is(apiNamespace, QLatin1StringView("GeneralErrorResponse"))
                 || isEither(QLatin1StringView("GeneralExceptionResponse")))
            answer.kind = StatusAnswer::Kind::GeneralError;
        else
            return m_reader.raiseError(QStringLiteral(u"a gyökérelem {%1}%2, nem állapotválasz")
                                           .arg(m_reader.namespaceUri(), m_reader.name()));

        // Each branch has to consume its element entirely, by reading or by skipping it; otherwise
        // the loop would take the element's children for children of the root.
        while (m_reader.readNextStartElement()) {
            if (is(commonNamespace, QLatin1StringView("result")))
                readResult(answer);
            else if (readResultPart(answer)) // an exception answer has them at the top
                continue;
            else if (is(apiNamespace, QLatin1StringView("processingResults")))
                readProcessingResults(answer);
            else if (is(apiNamespace, QLatin1StringView("technicalValidationMessages")))
                answer.messages.push_back(readMessage(true));
            else
                m_reader.skipCurrentElement();
        }
    }

    void readResult(StatusAnswer& answer)
    {
        while (m_reader.readNextStartElement()) {
            if (!readResultPart(answer))
                m_reader.skipCurrentElement();
        }
    }

    // Returns true when it has consumed the element. On false the reader still stands at the start
    // tag, and the caller must skip the element or try it as something else. If a part occurs
    // twice, the later one stays.
    bool readResultPart(StatusAnswer& answer)
    {
        if (isEither(QLatin1StringView("funcCode")))
            answer.funcCode = text();
        else if (isEither(QLatin1StringView("errorCode")))
            answer.errorCode = text();
        else if (isEither(QLatin1StringView("message")))
            answer.message = text();
        else
            return false;
        return true;
    }

    void readProcessingResults(StatusAnswer& answer)
    {
        while (m_reader.readNextStartElement()) {
            if (is(apiNamespace, QLatin1StringView("processingResult")))
                answer.results.push_back(readProcessingResult());
            else
                m_reader.skipCurrentElement();
        }
    }

    // Technical and business messages go into one list in document order; each carries its
    // `technical` flag, by which readingRank sorts them later.
    ProcessingResult readProcessingResult()
    {
        ProcessingResult result;
        while (m_reader.readNextStartElement()) {
            if (is(apiNamespace, QLatin1StringView("index")))
                result.index = text();
            else if (is(apiNamespace, QLatin1StringView("batchIndex")))
                result.batchIndex = text();
            else if (is(apiNamespace, QLatin1StringView("invoiceStatus")))
                readInvoiceStatus(result);
            else if (is(apiNamespace, QLatin1StringView("technicalValidationMessages")))
                result.messages.push_back(readMessage(true));
            else if (is(apiNamespace, QLatin1StringView("businessValidationMessages")))
                result.messages.push_back(readMessage(false));
            else if (is(apiNamespace, QLatin1StringView("originalRequest")))
                result.originalRequestBytes = skipBase64();
            else
                m_reader.skipCurrentElement();
        }
        // After an earlier error the status may be missing only because reading stopped, so the
        // check is left out then and the first error remains the one reported.
        if (result.invoiceStatus.isEmpty() && !m_reader.hasError())
            m_reader.raiseError(QStringLiteral(u"egy feldolgozási eredményből hiányzik a számla állapota"));
        return result;
    }

    // The match is exact, without trimming. One unknown status makes the whole answer unreadable,
    // its other invoices included, so that outcomeOf is not left to judge a status it has no rule
    // for.
    void readInvoiceStatus(ProcessingResult& result)
    {
        result.invoiceStatus = text();
        if (!isInvoiceStatus(result.invoiceStatus) && !m_reader.hasError())
            m_reader.raiseError(QStringLiteral(u"ismeretlen számlaállapot: %1").arg(result.invoiceStatus));
    }

    // The flag comes from the name of the enclosing element, which the caller has already matched,
    // since the code ERROR occurs in both kinds of message.
    ValidationMessage readMessage(bool technical)
    {
        ValidationMessage message;
        message.technical = technical;
        while (m_reader.readNextStartElement()) {
            if (isEither(QLatin1StringView("validationResultCode")))
                message.resultCode = text();
            else if (isEither(QLatin1StringView("validationErrorCode")))
                message.errorCode = text();
            else if (isEither(QLatin1StringView("message")))
                message.message = text();
            else if (is(apiNamespace, QLatin1StringView("pointer")))
                readPointer(message.pointer);
            else
                m_reader.skipCurrentElement();
        }
        return message;
    }

    void readPointer(Pointer& pointer)
    {
        while (m_reader.readNextStartElement()) {
            if (is(apiNamespace, QLatin1StringView("tag")))
                pointer.tag = text();
            else if (is(apiNamespace, QLatin1StringView("value")))
                pointer.value = text();
            else if (is(apiNamespace, QLatin1StringView("line")))
                pointer.line = text();
            else if (is(apiNamespace, QLatin1StringView("originalInvoiceNumber")))
                pointer.originalInvoiceNumber = text();
            else
                m_reader.skipCurrentElement();
        }
    }

    // The echoed request can be a hundred megabytes of base64: it is counted where the
    // reader holds it, never copied.
    qint64 skipBase64()
    {
        qint64 digits = 0;
        qint64 padding = 0;
        // Starts at depth 1 because the reader already stands on the element's start tag, and
        // stops at its end tag, where the caller's loop expects to go on. An error makes atEnd()
        // true, so a cut-off document ends the loop too.
        for (int depth = 1; depth > 0 && !m_reader.atEnd();) {
            switch (m_reader.readNext()) {
            case QXmlStreamReader::StartElement:
                ++depth;
                break;
            case QXmlStreamReader::EndElement:
                --depth;
                break;
            case QXmlStreamReader::Characters:
                // The text may come in several pieces, so both counts are carried from one to the
                // next.
                countBase64(m_reader.text(), digits, padding);
                break;
            default:
                break;
            }
        }
        // Padding without the digits it pads ("==") is no byte, not fewer than none.
        return std::max<qint64>(0, digits / 4 * 3 - padding);
    }

    // Padding closes the text, so only a piece's tail is searched for it.
    static void countBase64(QStringView piece, qint64& digits, qint64& padding)
    {
        // Every character up to the space counts as blank, which covers the line breaks and tabs
        // of wrapped base64. All others count as digits, "=" included; the caller takes the
        // padding off afterwards. "TWE=" gives 4 digits and 1 padding: 4 / 4 * 3 - 1 = 2 bytes.
        const char16_t* text = piece.utf16();
        // Blocks of a fixed length without a branch: the compiler turns them into vector code.
        const qsizetype block = 32;
        qint64 blanks = 0;
        qsizetype i = 0;
        for (; i + block <= piece.size(); i += block) {
            int inBlock = 0;
            for (qsizetype k = 0; k < block; ++k)
                inBlock += text[i + k] <= u' ';
            blanks += inBlock;
        }
        for (; i < piece.size(); ++i)
            blanks += text[i] <= u' ';
        digits += piece.size() - blanks;
        qint64 tail = 0;
        // Walks back over blanks and "=" to the last real digit. A piece without any digit keeps
        // the earlier padding and adds its own, so "QQ=" followed by "=" makes 2.
        for (qsizetype back = piece.size() - 1; back >= 0; --back) {
            if (text[back] == u'=') {
                ++tail;
            } else if (text[back] > u' ') {
                padding = 0; // a digit after earlier padding: that was none
                break;
            }
        }
        padding += tail;
    }

    // Its position is the only state that the read methods share.
    QXmlStreamReader m_reader;
};

} // namespace

// Pointer has no comparison of its own, so its fields are listed here one by one; a field added to
// either struct has to be added here to count.
bool ValidationMessage::operator==(const ValidationMessage& other) const
{
    return technical == other.technical && resultCode == other.resultCode && errorCode == other.errorCode
        && message == other.message && pointer.tag == other.pointer.tag && pointer.value == other.pointer.value
        && pointer.line == other.pointer.line && pointer.originalInvoiceNumber == other.pointer.originalInvoiceNumber;
}

StatusAnswer decodeStatusAnswer(const QByteArray& bytes)
{
    return Decoder(bytes).run();
}

// The default answer is NotAnAnswer with an empty reader error, the pair by which decodedLines
// knows that nothing was stored.
StatusAnswer missingStatusAnswer()
{
    return {};
}

} // namespace nav
