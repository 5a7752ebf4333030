// What an answer means for the staff: the rules from status and messages to an outcome.
#pragma once

#include "nav/StatusAnswer.h"

#include <QString>
#include <QStringView>
#include <vector>

namespace nav {

enum class Outcome {
    Success,             // DONE without a message
    SuccessWithWarnings, // DONE with WARN or INFO
    Rejected,            // ABORTED, or a blocking message
    Pending,             // RECEIVED, PROCESSING or SAVED
    UnknownTransaction,  // accepted query, no invoice in it
    BadQuery,            // the service refused the query
    // Only from a row's answer read beside the rest of the list:
    PartlyRejected,      // a batch with both accepted and rejected invoices
    AlreadyReported,     // refused as a duplicate of an earlier successful submission
    NoAnswer,            // nothing stored, or not a status answer
};
constexpr int outcomeCount = int(Outcome::NoAnswer) + 1;

// The outcome in the words of the authority's own interface.
QString outcomeWord(Outcome outcome);

Outcome outcomeOf(const ProcessingResult& result);
Outcome outcomeOf(const StatusAnswer& answer);

// The five invoice states of an answer.
bool isInvoiceStatus(QStringView code);
// Its Hungarian word; an unknown code as it is.
QString invoiceStatusWord(QStringView code);

// What the list's `invoice_status` alone tells.
enum class StatusMark { None, Done, Aborted, Pending };
StatusMark statusMarkOf(QStringView invoiceStatus);
// What an outcome counts as; None where the answer tells nothing (the status decides then).
StatusMark statusMarkOf(Outcome outcome);

// Messages in the order to read them: technical CRITICAL and ERROR, business ERROR, WARN, INFO.
std::vector<ValidationMessage> inReadingOrder(std::vector<ValidationMessage> messages);
// A message's level in words: "Kritikus hiba", "Technikai hiba", "Hiba", "Figyelmeztetés", "Információ".
QString messageLevelWord(const ValidationMessage& message);
// A message that stops the invoice.
bool isBlocking(const ValidationMessage& message);
// Its place in the reading order, also its weight: 0 (technical CRITICAL) to 4 (INFO), the
// lower the graver; up to 2 it blocks.
int readingRank(const ValidationMessage& message);

} // namespace nav
