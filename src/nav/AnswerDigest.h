// What the stored answers of a whole list said, kept small: per kod the outcome, each invoice's
// status, and the messages' codes, texts and pointer values, each distinct text once.
#pragma once

#include "nav/Outcome.h"
#include "nav/StatusAnswer.h"

#include <QDate>
#include <QHash>
#include <QString>
#include <QTime>
#include <optional>
#include <vector>

namespace nav {

// A submission's own columns that its outcome depends on besides its answer.
struct SubmissionFacts {
    int kod = 0;
    QString adoszam;
    QString bizonylatszam;
    QDate date; // letrejott_datum; invalid for NULL
    QTime time; // letrejott_ido; invalid for NULL
    QString invoiceStatus;
};

struct DigestMessage {
    quint32 code = 0; // text ids, 0 for none
    quint32 text = 0;
    quint32 value = 0;       // the pointer's value
    quint16 invoice = 0;     // its invoice's position from 1; 0: the answer's own
    quint8 rank = 0;         // readingRank()
    bool namesInvoice = false; // the pointer is the invoice's own number
};

struct DigestInvoice {
    quint32 status = 0; // text id of the invoice status
    Outcome outcome = Outcome::NoAnswer;
};

struct DigestAnswer {
    Outcome outcome = Outcome::NoAnswer; // Részben elutasítva and Már bejelentve included
    quint32 firstInvoice = 0;
    quint32 firstMessage = 0;
    quint16 invoices = 0;
    quint16 messages = 0;
};

// The earlier successful submission that a "Már bejelentve" answer repeats.
struct EarlierSubmission {
    int kod = 0;
    QDate date;
};

class AnswerDigest {
public:
    // The answer that the pane shows for `kod`, or nullptr when none was read.
    const DigestAnswer* find(int kod) const;
    // Its place among the answers, or -1.
    int indexOf(int kod) const;
    const DigestAnswer& answer(int index) const { return m_answers[size_t(index)]; }
    int answerCount() const { return int(m_answers.size()); }

    const QString& text(quint32 id) const { return m_texts[id]; }
    // Ids run from 0 (no text) to textCount() - 1.
    int textCount() const { return int(m_texts.size()); }
    const DigestMessage* messages(const DigestAnswer& answer) const { return m_messages.data() + answer.firstMessage; }
    const DigestInvoice* invoices(const DigestAnswer& answer) const { return m_invoices.data() + answer.firstInvoice; }
    // The first blocking message, else the first warning or information; nullptr: none.
    const DigestMessage* headMessage(const DigestAnswer& answer) const;
    // Its code and text as one line: "CODE: text".
    QString headText(const DigestAnswer& answer) const;
    int rejectedInvoices(const DigestAnswer& answer) const;
    // The numbers of the rejected invoices, as far as the answer's pointers give them.
    QStringList rejectedNumbers(const DigestAnswer& answer) const;
    std::optional<EarlierSubmission> earlier(int kod) const;

    // The bytes it holds, its texts included.
    qint64 bytes() const;

private:
    friend class AnswerDigestBuilder;
    QHash<int, quint32> m_byKod;
    std::vector<DigestAnswer> m_answers;
    std::vector<DigestInvoice> m_invoices;
    std::vector<DigestMessage> m_messages;
    std::vector<QString> m_texts{QString()};
    QHash<int, EarlierSubmission> m_earlier;
};

// Collects the answers one by one, in any order, and decides "Már bejelentve" at the end, when
// every successful submission of the list is known.
class AnswerDigestBuilder {
public:
    // The first answer of a kod counts; later ones with the same kod are left out.
    void add(const SubmissionFacts& facts, const StatusAnswer& answer);
    bool has(int kod) const { return m_digest.m_byKod.contains(kod); }
    AnswerDigest finish();

private:
    struct When {
        QDate date;
        QTime time;
        int kod = 0;
        bool operator<(const When& other) const;
    };
    struct Repeat {
        quint32 answer;
        QString adoszam;
        std::vector<QString> numbers;
        When when;
    };
    quint32 textId(const QString& text);
    void addSuccess(const SubmissionFacts& facts, const QString& number);

    AnswerDigest m_digest;
    QHash<QString, quint32> m_ids;
    QHash<quint64, When> m_successes; // by adoszam and invoice number, the earliest
    std::vector<Repeat> m_repeats;
};

} // namespace nav
