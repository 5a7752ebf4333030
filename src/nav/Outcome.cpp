/*
 * Weighs invoice statuses and validation messages into one outcome, and gives the Hungarian words
 * for each. One invoice is judged by its status mark and its blocking messages; a whole answer is
 * first checked for having no usable result, then takes the gravest of its invoices. Two scales
 * carry this: the status table, which the decoder also uses to accept or refuse a status, and
 * readingRank, from which the order, the level words and the blocking of messages all follow. The
 * functions keep no state between calls.
 */
#include "nav/Outcome.h"

#include <algorithm>
#include <iterator>

namespace nav {

namespace {

struct InvoiceStatusRule {
    QStringView code;
    QStringView word;
    StatusMark mark;
};

// A code added here is also accepted by the decoder, which refuses an answer with a status outside
// this table. SAVED is still pending: only DONE can lead to success.
const InvoiceStatusRule invoiceStatuses[] = {
    {u"RECEIVED", u"Befogadva", StatusMark::Pending},
    {u"PROCESSING", u"Feldolgozás alatt", StatusMark::Pending},
    {u"SAVED", u"Elmentve", StatusMark::Pending},
    {u"DONE", u"Kész", StatusMark::Done},
    {u"ABORTED", u"Kihagyva", StatusMark::Aborted},
};

const InvoiceStatusRule* ruleOf(QStringView code)
{
    const auto rule = std::find_if(std::begin(invoiceStatuses), std::end(invoiceStatuses),
                                   [code](const InvoiceStatusRule& r) { return r.code == code; });
    return rule == std::end(invoiceStatuses) ? nullptr : rule;
}

} // namespace

// An unlisted code falls to the last rank of its side: a technical one gets 1 and blocks, a
// business one gets 4 and does not. So ERROR is 1 from the technical check and 2 from the business
// check.
int readingRank(const ValidationMessage& message)
{
    const QString& code = message.resultCode;
    if (message.technical)
        return code == u"CRITICAL" ? 0 : 1;
    if (code == u"ERROR")
        return 2;
    if (code == u"WARN")
        return 3;
    return 4;
}

namespace {

// The enumerators cannot be compared directly, since Pending stands after Rejected in the enum but
// weighs less.
int gravityOf(Outcome outcome)
{
    switch (outcome) {
    case Outcome::Rejected:
        return 3;
    case Outcome::Pending:
        return 2;
    case Outcome::SuccessWithWarnings:
        return 1;
    default:
        return 0;
    }
}

} // namespace

QString outcomeWord(Outcome outcome)
{
    switch (outcome) {
    case Outcome::Success:
        return QStringLiteral(u"Sikeres");
    case Outcome::SuccessWithWarnings:
        return QStringLiteral(u"Sikeres, figyelmeztetéssel");
    case Outcome::Rejected:
        return QStringLiteral(u"Elutasítva");
    case Outcome::Pending:
        return QStringLiteral(u"Feldolgozás alatt");
    case Outcome::UnknownTransaction:
        return QStringLiteral(u"Ismeretlen tranzakció");
    case Outcome::BadQuery:
        return QStringLiteral(u"Hibás lekérdezés");
    case Outcome::PartlyRejected:
        return QStringLiteral(u"Részben elutasítva");
    case Outcome::AlreadyReported:
        return QStringLiteral(u"Már bejelentve");
    case Outcome::NoAnswer:
        break;
    }
    return QStringLiteral(u"Nincs értelmezhető válasz");
}

QString messageLevelWord(const ValidationMessage& message)
{
    switch (readingRank(message)) {
    case 0:
        return QStringLiteral(u"Kritikus hiba");
    case 1:
        return QStringLiteral(u"Technikai hiba");
    case 2:
        return QStringLiteral(u"Hiba");
    case 3:
        return QStringLiteral(u"Figyelmeztetés");
    }
    return QStringLiteral(u"Információ");
}

// The limit is tied to the numbers of readingRank; a new rank among them means changing this and
// the cases of messageLevelWord together.
bool isBlocking(const ValidationMessage& message)
{
    return readingRank(message) <= 2;
}

Outcome outcomeOf(const ProcessingResult& result)
{
    const StatusMark mark = statusMarkOf(result.invoiceStatus);
    const bool blocking = std::any_of(result.messages.begin(), result.messages.end(), isBlocking);
    // Tested before Pending, so a blocking message rejects an invoice that is still being
    // processed: PROCESSING with a business ERROR is Rejected, with a WARN it is Pending.
    if (mark == StatusMark::Aborted || blocking)
        return Outcome::Rejected;
    if (mark == StatusMark::Pending)
        return Outcome::Pending;
    return result.messages.empty() ? Outcome::Success : Outcome::SuccessWithWarnings;
}

Outcome outcomeOf(const StatusAnswer& answer)
{
    // Must come first: an answer that was never read has an empty funcCode and would otherwise
    // pass for a refused query.
    if (answer.kind == StatusAnswer::Kind::NotAnAnswer)
        return Outcome::NoAnswer;
    if (answer.kind == StatusAnswer::Kind::GeneralError || answer.funcCode != u"OK")
        return Outcome::BadQuery;
    if (answer.results.empty())
        return Outcome::UnknownTransaction;
    // Over a batch the gravest invoice decides: one rejected invoice rejects the answer.
    Outcome gravest = Outcome::Success;
    // DONE without messages, PROCESSING and ABORTED weigh 0, 2 and 3, so the answer is Rejected.
    for (const ProcessingResult& result : answer.results)
        gravest = std::max(gravest, outcomeOf(result), [](Outcome a, Outcome b) { return gravityOf(a) < gravityOf(b); });
    return gravest;
}

bool isInvoiceStatus(QStringView code)
{
    return ruleOf(code) != nullptr;
}

QString invoiceStatusWord(QStringView code)
{
    const InvoiceStatusRule* rule = ruleOf(code);
    return (rule ? rule->word : code).toString();
}

// Trims the code first, unlike isInvoiceStatus, which needs an exact match. An unknown or empty
// status gives None.
StatusMark statusMarkOf(QStringView invoiceStatus)
{
    const InvoiceStatusRule* rule = ruleOf(invoiceStatus.trimmed());
    return rule ? rule->mark : StatusMark::None;
}

StatusMark statusMarkOf(Outcome outcome)
{
    switch (outcome) {
    case Outcome::Success:
    case Outcome::SuccessWithWarnings:
    case Outcome::AlreadyReported:
        return StatusMark::Done;
    case Outcome::Rejected:
    case Outcome::PartlyRejected:
    case Outcome::UnknownTransaction:
        return StatusMark::Aborted;
    case Outcome::Pending:
        return StatusMark::Pending;
    case Outcome::BadQuery:
    case Outcome::NoAnswer:
        break;
    }
    return StatusMark::None;
}

// Takes the messages by value and sorts that copy. The sort is stable, so messages of equal rank
// stay in the order the answer gave them.
std::vector<ValidationMessage> inReadingOrder(std::vector<ValidationMessage> messages)
{
    std::stable_sort(messages.begin(), messages.end(), [](const ValidationMessage& a, const ValidationMessage& b) {
        return readingRank(a) < readingRank(b);
    });
    return messages;
}

} // namespace nav
