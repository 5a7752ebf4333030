// The tax authority's answer to a transaction status query, as far as the staff need it.
#pragma once

#include <QByteArray>
#include <QString>
#include <optional>
#include <vector>

namespace nav {

// Where in the invoice a business message points.
struct Pointer {
    QString tag;
    QString value;
    QString line;
    QString originalInvoiceNumber;

    bool isEmpty() const { return tag.isEmpty() && value.isEmpty() && line.isEmpty() && originalInvoiceNumber.isEmpty(); }
};

struct ValidationMessage {
    bool technical = false; // the asynchronous technical check, else the business check
    QString resultCode;     // technical: CRITICAL, ERROR; business: ERROR, WARN, INFO
    QString errorCode;
    QString message;
    Pointer pointer; // business messages only

    bool operator==(const ValidationMessage& other) const;
};

// One invoice of the transaction.
struct ProcessingResult {
    QString index;
    QString batchIndex;
    QString invoiceStatus; // RECEIVED, PROCESSING, SAVED, DONE or ABORTED
    std::vector<ValidationMessage> messages; // in the order the answer gives them
    std::optional<qint64> originalRequestBytes; // decoded size of the echoed request
};

struct StatusAnswer {
    enum class Kind {
        Status,       // a transaction status answer
        GeneralError, // the service refused the query itself
        NotAnAnswer,  // no value, or a text that is not one of the above
    };

    Kind kind = Kind::NotAnAnswer;
    QString funcCode;
    QString errorCode;
    QString message;
    std::vector<ValidationMessage> messages; // of a general error answer
    std::vector<ProcessingResult> results;

    // Why it is not an answer: empty for a missing value, else the reader's error and its place.
    QString readerError;
    qint64 line = 0;
    qint64 column = 0;
};

// Reads `bytes` (the stored value, UTF-8 or as its XML declaration says); never throws for bad input.
StatusAnswer decodeStatusAnswer(const QByteArray& bytes);

// A submission with no stored answer (NULL).
StatusAnswer missingStatusAnswer();

} // namespace nav
