// Decoding the authority's status answers and the outcome they give, in every shape seen.
#include "nav/Outcome.h"
#include "nav/StatusAnswer.h"

#include <QStringList>
#include <gtest/gtest.h>

using namespace nav;

namespace {

// Real answers come with either namespace as the default; prefixes must not matter.
struct Convention {
    const char* name;
    // The prefix with its colon, or empty where this namespace is the default one.
    QString api;
    QString common;
    // The xmlns attributes that go on the root element and bind both prefixes.
    QString declarations;
};

// The namespace URIs are the same in all three, and only their prefixes change. Tests that need a
// single convention pick one by index, so the order matters to them.
const Convention conventions[] = {
    {"api default", "", "ns2:",
     R"(xmlns="http://schemas.nav.gov.hu/OSA/3.0/api" xmlns:ns2="http://schemas.nav.gov.hu/NTCA/1.0/common")"},
    {"common default", "ns2:", "",
     R"(xmlns="http://schemas.nav.gov.hu/NTCA/1.0/common" xmlns:ns2="http://schemas.nav.gov.hu/OSA/3.0/api")"},
    {"own prefixes", "a:", "c:",
     R"(xmlns:a="http://schemas.nav.gov.hu/OSA/3.0/api" xmlns:c="http://schemas.nav.gov.hu/NTCA/1.0/common")"},
};

// `{A}` and `{C}` stand for the prefixes of the api and common namespaces, `{NS}` for their declarations.
QByteArray document(const Convention& convention, QString body)
{
    // The body is taken by value and edited in place. `<{A}index>` becomes `<index>`,
    // `<ns2:index>` or `<a:index>`, depending on the convention. No replacement text contains a
    // placeholder, so the order of the three does not matter.
    body.replace("{A}", convention.api).replace("{C}", convention.common).replace("{NS}", convention.declarations);
    return R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)" + body.toUtf8();
}

QString header()
{
    return "<{C}header><{C}requestId>TST20250110093000001</{C}requestId>"
           "<{C}timestamp>2025-01-10T08:30:00.412Z</{C}timestamp><{C}requestVersion>3.0</{C}requestVersion>"
           "<{C}headerVersion>1.0</{C}headerVersion></{C}header>";
}

QString software()
{
    return "<{A}software><{A}softwareId>HU12892312-TESZT01</{A}softwareId><{A}softwareName>Teszt</{A}softwareName>"
           "<{A}softwareOperation>LOCAL_SOFTWARE</{A}softwareOperation></{A}software>";
}

QString statusAnswer(const QString& results, const QString& funcCode = "OK")
{
    // Only the root element carries {NS}, and everything inside inherits its declarations. With
    // empty `results` the answer has no processingResults element at all, which is a case of its
    // own.
    return "<{A}QueryTransactionStatusResponse {NS}>" + header() + "<{C}result><{C}funcCode>" + funcCode
        + "</{C}funcCode></{C}result>" + software() + results + "</{A}QueryTransactionStatusResponse>";
}

QString processingResults(const QString& invoices)
{
    return "<{A}processingResults>" + invoices
        + "<{A}originalRequestVersion>3.0</{A}originalRequestVersion></{A}processingResults>";
}

QString invoice(int index, const QString& status, const QString& inner = {})
{
    // `inner` goes in as raw markup between the status and the closing indicator, so messages and
    // an echoed request can both be passed through it.
    return "<{A}processingResult><{A}index>" + QString::number(index) + "</{A}index><{A}invoiceStatus>" + status
        + "</{A}invoiceStatus>" + inner
        + "<{A}compressedContentIndicator>false</{A}compressedContentIndicator></{A}processingResult>";
}

// Children of technical messages are in the common namespace, those of business ones in the api one.
QString technical(const QString& level, const QString& code, const QString& text)
{
    return "<{A}technicalValidationMessages><{C}validationResultCode>" + level + "</{C}validationResultCode>"
        + "<{C}validationErrorCode>" + code + "</{C}validationErrorCode><{C}message>" + text
        + "</{C}message></{A}technicalValidationMessages>";
}

QString business(const QString& level, const QString& code, const QString& text, const QString& pointer = {})
{
    // `pointer` is the markup of the pointer's children. When it is empty the element is left out,
    // so that a message without a pointer is tested too, rather than one with an empty pointer.
    return "<{A}businessValidationMessages><{A}validationResultCode>" + level + "</{A}validationResultCode>"
        + "<{A}validationErrorCode>" + code + "</{A}validationErrorCode><{A}message>" + text + "</{A}message>"
        + (pointer.isEmpty() ? QString() : "<{A}pointer>" + pointer + "</{A}pointer>")
        + "</{A}businessValidationMessages>";
}

QString describe(const ValidationMessage& m)
{
    // T or B marks the kind, then come the level, the code and the quoted text. A pointer follows
    // as @tag=value:line#original number, and its separators stay even where a part is missing:
    // "@InvoiceData/lineNetAmount=1000.50:2#" has no original number.
    QString text = QString(m.technical ? "T " : "B ") + m.resultCode + " " + m.errorCode + " '" + m.message + "'";
    if (!m.pointer.isEmpty())
        text += " @" + m.pointer.tag + "=" + m.pointer.value + ":" + m.pointer.line + "#" + m.pointer.originalInvoiceNumber;
    return text;
}

// The whole answer on one line: the outcome, then each invoice with its messages in reading order.
QString summary(const StatusAnswer& answer)
{
    // The outcome comes first and is there for any kind of answer. The other parts are added only
    // where there is something to tell, so an expected text also proves that nothing else was
    // decoded.
    QStringList parts{outcomeWord(outcomeOf(answer))};
    // An answer that was never there has no reader error, so it gives the outcome word alone,
    // without a position.
    if (answer.kind == StatusAnswer::Kind::NotAnAnswer && !answer.readerError.isEmpty())
        parts << QString("%1 at %2:%3").arg(answer.readerError).arg(answer.line).arg(answer.column);
    if (!answer.errorCode.isEmpty() || !answer.message.isEmpty())
        parts << answer.errorCode + " '" + answer.message + "'";
    // Technical messages come before business ones and graver ones before lighter ones, while
    // equals keep their order in the document. In the case with all kinds, I1, W1, E1, T1, C1 are
    // read as C1, T1, E1, W1, I1.
    for (const ValidationMessage& m : inReadingOrder(answer.messages))
        parts << describe(m);
    for (const ProcessingResult& r : answer.results) {
        // The batch index follows a slash only when there is one: index 3 with batch index 2 gives
        // "3/2".
        QString text = r.index + (r.batchIndex.isEmpty() ? "" : "/" + r.batchIndex) + " " + invoiceStatusWord(r.invoiceStatus)
            + ": " + outcomeWord(outcomeOf(r));
        for (const ValidationMessage& m : inReadingOrder(r.messages))
            text += "; " + describe(m);
        // Tests whether a size is present, not whether it is above zero: an echoed request of 0
        // bytes would still be printed.
        if (r.originalRequestBytes)
            text += QString("; request %1 bytes").arg(*r.originalRequestBytes);
        parts << text;
    }
    return parts.join(" | ");
}

struct Case {
    const char* name;
    // Still holds the placeholders, so one body serves all conventions.
    QString body;
    // Names no prefix, since the summary must be the same under each convention.
    QString expected;
};

std::vector<Case> statusCases()
{
    // The batches show how invoices combine: a rejected one outweighs a finished one, and one
    // still in work outweighs a finished one with warnings. The answers without usable results
    // differ as well: funcCode OK means an unknown transaction, ERROR a failed query. Results
    // under a foreign namespace count as none.
    return {
        {"done, no message", statusAnswer(processingResults(invoice(1, "DONE"))), "Sikeres | 1 Kész: Sikeres"},
        {"done with warnings and info, read graver first",
         statusAnswer(processingResults(invoice(
             1, "DONE",
             business("INFO", "INCORRECT_DATE_INVOICE_ISSUE_DATE_EARLY", "Régi kelet.",
                      "<{A}tag>InvoiceData/invoiceIssueDate</{A}tag><{A}value>2025-01-02</{A}value>")
                 + business("WARN", "INCORRECT_LINE_CALCULATION_NET_AMOUNT", "Eltérő nettó.",
                            "<{A}tag>InvoiceData/lineNetAmount</{A}tag><{A}value>1000.50</{A}value><{A}line>2</{A}line>")
                 + business("WARN", "INCORRECT_HEAD_DATA_CUSTOMER_TAX_NUMBER", "Ismeretlen vevő.")))),
         "Sikeres, figyelmeztetéssel | 1 Kész: Sikeres, figyelmeztetéssel"
         "; B WARN INCORRECT_LINE_CALCULATION_NET_AMOUNT 'Eltérő nettó.' @InvoiceData/lineNetAmount=1000.50:2#"
         "; B WARN INCORRECT_HEAD_DATA_CUSTOMER_TAX_NUMBER 'Ismeretlen vevő.'"
         "; B INFO INCORRECT_DATE_INVOICE_ISSUE_DATE_EARLY 'Régi kelet.' @InvoiceData/invoiceIssueDate=2025-01-02:#"},
        {"aborted by the technical check",
         statusAnswer(processingResults(invoice(1, "ABORTED",
                                                technical("ERROR", "SCHEMA_VIOLATION", "Hibás elem a 12. oszlopban.")
                                                    + technical("ERROR", "SCHEMA_VIOLATION", "Érvénytelen XML.")))),
         "Elutasítva | 1 Kihagyva: Elutasítva; T ERROR SCHEMA_VIOLATION 'Hibás elem a 12. oszlopban.'"
         "; T ERROR SCHEMA_VIOLATION 'Érvénytelen XML.'"},
        {"every kind of message in one invoice, read in order",
         statusAnswer(processingResults(invoice(1, "ABORTED",
                                                business("INFO", "I1", "i") + business("WARN", "W1", "w")
                                                    + business("ERROR", "E1", "e") + technical("ERROR", "T1", "t")
                                                    + technical("CRITICAL", "C1", "c")))),
         "Elutasítva | 1 Kihagyva: Elutasítva; T CRITICAL C1 'c'; T ERROR T1 't'; B ERROR E1 'e'; B WARN W1 'w'"
         "; B INFO I1 'i'"},
        {"a batch of three: one rejected invoice rejects the answer",
         statusAnswer(processingResults(
             invoice(1, "DONE")
             + invoice(2, "ABORTED",
                       business("ERROR", "INVOICE_NUMBER_NOT_UNIQUE", "Már beküldött sorszám.",
                                "<{A}tag>InvoiceData/invoiceNumber</{A}tag><{A}value>T-2025/0007</{A}value>"))
             + "<{A}processingResult><{A}index>3</{A}index><{A}batchIndex>2</{A}batchIndex>"
               "<{A}invoiceStatus>ABORTED</{A}invoiceStatus>"
             + business("ERROR", "INVALID_INVOICE_REFERENCE", "Nincs ilyen alapszámla.",
                        "<{A}tag>InvoiceData/originalInvoiceNumber</{A}tag><{A}value>T-2024/0999</{A}value>"
                        "<{A}originalInvoiceNumber>T-2024/0999</{A}originalInvoiceNumber>")
             + "</{A}processingResult>")),
         "Elutasítva | 1 Kész: Sikeres"
         " | 2 Kihagyva: Elutasítva; B ERROR INVOICE_NUMBER_NOT_UNIQUE 'Már beküldött sorszám.'"
         " @InvoiceData/invoiceNumber=T-2025/0007:#"
         " | 3/2 Kihagyva: Elutasítva; B ERROR INVALID_INVOICE_REFERENCE 'Nincs ilyen alapszámla.'"
         " @InvoiceData/originalInvoiceNumber=T-2024/0999:#T-2024/0999"},
        {"a batch still in work with a warned invoice",
         statusAnswer(processingResults(invoice(1, "DONE", business("WARN", "W", "w")) + invoice(2, "SAVED"))),
         "Feldolgozás alatt | 1 Kész: Sikeres, figyelmeztetéssel; B WARN W 'w' | 2 Elmentve: Feldolgozás alatt"},
        {"processing", statusAnswer(processingResults(invoice(1, "PROCESSING"))),
         "Feldolgozás alatt | 1 Feldolgozás alatt: Feldolgozás alatt"},
        {"received", statusAnswer(processingResults(invoice(1, "RECEIVED"))), "Feldolgozás alatt | 1 Befogadva: Feldolgozás alatt"},
        {"aborted without any message", statusAnswer(processingResults(invoice(1, "ABORTED"))),
         "Elutasítva | 1 Kihagyva: Elutasítva"},
        {"no processing results: unknown or another taxpayer's transaction", statusAnswer(""), "Ismeretlen tranzakció"},
        {"results in a foreign namespace are not the authority's",
         statusAnswer(R"(<x:processingResults xmlns:x="urn:other"><x:processingResult><x:index>1</x:index>)"
                      "<x:invoiceStatus>DONE</x:invoiceStatus></x:processingResult></x:processingResults>"),
         "Ismeretlen tranzakció"},
        {"a status answer with funcCode ERROR", statusAnswer("", "ERROR"), "Hibás lekérdezés"},
        {"general error",
         "<{A}GeneralErrorResponse {NS}>" + header()
             + "<{C}result><{C}funcCode>ERROR</{C}funcCode><{C}errorCode>INVALID_SECURITY_USER</{C}errorCode>"
               "<{C}message>Hibás belépési adatok.</{C}message></{C}result>"
             + software() + technical("ERROR", "SCHEMA_VIOLATION", "Hiányzó elem.") + "</{A}GeneralErrorResponse>",
         "Hibás lekérdezés | INVALID_SECURITY_USER 'Hibás belépési adatok.' | T ERROR SCHEMA_VIOLATION 'Hiányzó elem.'"},
        {"general exception",
         "<{C}GeneralExceptionResponse {NS}><{C}funcCode>ERROR</{C}funcCode><{C}errorCode>OPERATION_FAILED</{C}errorCode>"
         "<{C}message>A művelet nem sikerült.</{C}message></{C}GeneralExceptionResponse>",
         "Hibás lekérdezés | OPERATION_FAILED 'A művelet nem sikerült.'"},
    };
}

TEST(StatusAnswerTest, DecodesEachShapeInEveryPrefixConvention)
{
    for (const Convention& convention : conventions) {
        for (const Case& c : statusCases()) {
            // Names both the convention and the case, since one body runs several times.
            SCOPED_TRACE(std::string(convention.name) + ": " + c.name);
            // Compared as std::string, which the test framework prints as readable text when the
            // two differ.
            EXPECT_EQ(summary(decodeStatusAnswer(document(convention, c.body))).toStdString(), c.expected.toStdString());
        }
    }
}

TEST(StatusAnswerTest, WhatIsNotAStatusAnswerSaysWhyAndWhere)
{
    // One convention is enough here: these cases are about the reason and the place of a failure,
    // not about prefixes.
    const Convention& api = conventions[0];
    const struct {
        const char* name;
        QByteArray bytes;
        // Only the beginning of the summary. Most of these stop after "at 1:", so that the column,
        // which shifts with any change to the sample markup, is not pinned down.
        QString expected;
    } cases[] = {
        {"malformed XML", document(api, statusAnswer(processingResults("<{A}processingResult><{A}index>1</{A}processingResult>"))),
         "Nincs értelmezhető válasz | Opening and ending tag mismatch. at 1:"},
        {"plain text", "Connection timed out", "Nincs értelmezhető válasz | Start tag expected. at 1:1"},
        {"empty", "", "Nincs értelmezhető válasz | Premature end of document. at 1:0"},
        {"another document", document(api, "<{A}QueryTransactionStatus {NS}/>"),
         "Nincs értelmezhető válasz | a gyökérelem {http://schemas.nav.gov.hu/OSA/3.0/api}QueryTransactionStatus,"
         " nem állapotválasz at 1:"},
        {"an unknown invoice status", document(api, statusAnswer(processingResults(invoice(1, "FINISHED")))),
         "Nincs értelmezhető válasz | ismeretlen számlaállapot: FINISHED at 1:"},
        {"an invoice without status",
         document(api, statusAnswer(processingResults("<{A}processingResult><{A}index>1</{A}index></{A}processingResult>"))),
         "Nincs értelmezhető válasz | egy feldolgozási eredményből hiányzik a számla állapota at 1:"},
        {"garbage after the answer", document(api, statusAnswer(processingResults(invoice(1, "DONE")))) + "<x/>",
         "Nincs értelmezhető válasz | Extra content at end of document. at 1:"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const StatusAnswer answer = decodeStatusAnswer(c.bytes);
        EXPECT_EQ(answer.kind, StatusAnswer::Kind::NotAnAnswer);
        // Holds even where a complete invoice was read before the failure, as with garbage after
        // the answer: results decoded up to then must not be handed out.
        EXPECT_TRUE(answer.results.empty());
        // Cut to the length of the expected text, so whatever follows it, such as the column, is
        // not compared.
        EXPECT_EQ(summary(answer).left(c.expected.size()).toStdString(), c.expected.toStdString());
    }

    // No answer at all differs from an empty one: empty bytes give a reader error with a position,
    // this gives neither.
    const StatusAnswer missing = missingStatusAnswer();
    EXPECT_EQ(summary(missing).toStdString(), "Nincs értelmezhető válasz");
}

TEST(StatusAnswerTest, TheListsStatusAloneGivesItsMark)
{
    // Trailing blanks are ignored, as "SAVED " still counts as pending, but case is not: "done"
    // gets no mark, just like an empty status.
    const struct {
        const char* status;
        StatusMark mark;
    } cases[] = {
        {"DONE", StatusMark::Done},         {"ABORTED", StatusMark::Aborted}, {"RECEIVED", StatusMark::Pending},
        {"PROCESSING", StatusMark::Pending}, {"SAVED ", StatusMark::Pending},  {"", StatusMark::None},
        {"done", StatusMark::None},
    };
    for (const auto& c : cases)
        EXPECT_EQ(statusMarkOf(QString::fromLatin1(c.status)), c.mark) << c.status;
}

// A hundred megabytes of echoed request: decoded size counted, nothing else disturbed.
TEST(StatusAnswerTest, LargeEchoedRequestIsCountedNotKept)
{
    // 96 MiB divides by three, so the one byte more leaves a last group with a single byte, which
    // base64 fills up with two padding characters.
    const qint64 requestBytes = 96 * 1024 * 1024 + 1; // two padding characters
    // Rounds up to whole groups of three bytes, four digits each: 100663297 bytes make 33554433
    // groups and 134217732 digits.
    const qint64 digits = (requestBytes + 2) / 3 * 4;
    // Wrapped lines, as some encoders write them: the line breaks are no digits.
    const QByteArray line = QByteArray(76, 'Q') + '\n';
    QByteArray base64;
    // Room for the digits and one break after each line, the shorter last one included, so the
    // loop never has to reallocate.
    base64.reserve(digits + digits / 76 + 1);
    // Each round appends at most 76 digits and then a break. The last one has only the 60 digits
    // left over.
    for (qint64 left = digits; left > 0; left -= 76)
        base64.append(line.constData(), std::min<qint64>(76, left)).append('\n');
    // The last character is a line break, so the two padding characters belong at the second and
    // third places from the end, over digits already written.
    base64[base64.size() - 2] = '=';
    base64[base64.size() - 3] = '=';

    // Built with a lone "@" in place of the request. That keeps the large text out of the QString
    // work in document(), which would hold it in two bytes a character and convert it back. The
    // sign must not occur anywhere else in the document, as each one would be replaced.
    QByteArray bytes = document(conventions[1], statusAnswer(processingResults(invoice(
                                                    1, "DONE", business("WARN", "W", "w") + "<{A}originalRequest>@</{A}originalRequest>"))));
    bytes.replace("@", base64);
    // The document has its own copy by now, so this one is released before decoding.
    base64.clear();
    // Guards the test itself: were the request not put in, the decoding below would run on a small
    // document and prove nothing about size.
    ASSERT_GT(bytes.size(), 130 * 1000 * 1000);

    // The warning before the request and the status must come through unchanged, and the size must
    // be the 100663297 bytes from above, with no line break counted as a digit.
    EXPECT_EQ(summary(decodeStatusAnswer(bytes)).toStdString(),
              QString("Sikeres, figyelmeztetéssel | 1 Kész: Sikeres, figyelmeztetéssel; B WARN W 'w'; request %1 bytes")
                  .arg(requestBytes)
                  .toStdString());
}

// Small echoed requests: padding, line breaks, and padding with nothing to pad.
TEST(StatusAnswerTest, EchoedRequestSizeIsItsDecodedBytes)
{
    // Four digits stand for three bytes, less one for each padding character, and line breaks
    // count for nothing. "QU\nJD\nRA==\n" has eight characters without its breaks, so 6 - 2 = 4
    // bytes. Padding alone must give 0, not a negative size.
    const struct {
        const char* base64;
        qint64 bytes;
    } rows[] = {{"QUJD", 3}, {"QUI=", 2}, {"QQ==", 1}, {"QU\nJD\nRA==\n", 4}, {"==", 0}, {"", 0}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.base64);
        const StatusAnswer answer = decodeStatusAnswer(document(conventions[0], statusAnswer(processingResults(invoice(
            1, "DONE", QStringLiteral("<{A}originalRequest>") + row.base64 + QStringLiteral("</{A}originalRequest>"))))));
        // Stops before the result is indexed, and prints the reader's error if the document was
        // not accepted.
        ASSERT_EQ(answer.results.size(), 1u) << answer.readerError.toStdString();
        // An absent size does not equal 0, so the last two rows also require that an empty or
        // padding-only element is recorded as present.
        EXPECT_EQ(answer.results[0].originalRequestBytes, row.bytes);
    }
}

} // namespace
