/*
 * Condenses status answers into a compact store and works out which rejections merely repeat an
 * invoice number that an earlier submission had already got through. The builder's add() appends
 * an answer's invoices and messages to shared vectors, where the answer keeps a start and a count,
 * and replaces texts by ids. It also notes successes and possible repeats, which finish() matches
 * at the end, so a success may be added after the rejection it explains. AnswerDigest then serves
 * lookups by kod from those vectors.
 */
#include "nav/AnswerDigest.h"

#include <QStringList>

#include <algorithm>
#include <tuple>

namespace nav {

namespace {

const QString notUnique = QStringLiteral("INVOICE_NUMBER_NOT_UNIQUE");

bool isAccepted(Outcome outcome)
{
    return outcome == Outcome::Success || outcome == Outcome::SuccessWithWarnings;
}

// A pointer at the invoice's own number; one at the number of the invoice it modifies is not.
bool namesInvoice(const Pointer& pointer)
{
    // The slash keeps longer names out: "a/invoiceNumber" matches, "a/originalInvoiceNumber" does
    // not.
    return pointer.tag == u"invoiceNumber" || pointer.tag.endsWith(u"/invoiceNumber");
}

// Two halves from two seeds: a 64-bit key on every platform, without keeping the texts.
quint64 keyOf(const QString& adoszam, const QString& number)
{
    // The separator keeps apart pairs that would join alike: "12" with "3" and "1" with "23" would
    // both give "123".
    const QString joined = adoszam + QChar(0x1f) + number;
    return (quint64(qHash(joined, 1)) << 32) ^ quint64(qHash(joined, 2));
}

// The numbers a rejection repeats when each of its rejected invoices was refused only as a
// number already reported; none otherwise. A single invoice is the row's own, a batch's are
// named by the messages' pointers.
std::vector<QString> repeatedNumbers(const StatusAnswer& answer, const SubmissionFacts& facts)
{
    // For a batch of three with one accepted and two refused as not unique, the result is the two
    // numbers their pointers give. One other blocking error, one pending invoice or one rejection
    // without a usable number empties it, since repeats would then not explain the whole
    // rejection.
    std::vector<QString> numbers;
    for (const ProcessingResult& result : answer.results) {
        const Outcome outcome = outcomeOf(result);
        if (outcome == Outcome::Pending)
            return {};
        if (outcome != Outcome::Rejected)
            continue;
        QString number;
        bool blocked = false;
        for (const ValidationMessage& message : result.messages) {
            if (!isBlocking(message))
                continue;
            if (message.errorCode != notUnique)
                return {};
            blocked = true;
            number = answer.results.size() == 1 ? facts.bizonylatszam : message.pointer.value;
        }
        if (!blocked || number.isEmpty())
            return {};
        numbers.push_back(number);
    }
    return numbers;
}

} // namespace

const DigestAnswer* AnswerDigest::find(int kod) const
{
    const int index = indexOf(kod);
    return index < 0 ? nullptr : &m_answers[size_t(index)];
}

int AnswerDigest::indexOf(int kod) const
{
    const auto it = m_byKod.constFind(kod);
    return it == m_byKod.cend() ? -1 : int(*it);
}

const DigestMessage* AnswerDigest::headMessage(const DigestAnswer& answer) const
{
    const DigestMessage* first = messages(answer);
    const DigestMessage* last = first + answer.messages;
    // min_element() returns the first of equals, so among ranks 2, 1, 1 the second message wins.
    // With no messages it returns `last`, which becomes nullptr.
    const DigestMessage* head = std::min_element(first, last, [](const DigestMessage& a, const DigestMessage& b) {
        return a.rank < b.rank;
    });
    return head == last ? nullptr : head;
}

QString AnswerDigest::headText(const DigestAnswer& answer) const
{
    const DigestMessage* head = headMessage(answer);
    if (!head)
        return {};
    const QString& code = text(head->code);
    const QString& words = text(head->text);
    if (code.isEmpty() || words.isEmpty())
        return code + words;
    return code + QStringLiteral(u": ") + words;
}

int AnswerDigest::rejectedInvoices(const DigestAnswer& answer) const
{
    const DigestInvoice* first = invoices(answer);
    return int(std::count_if(first, first + answer.invoices,
                             [](const DigestInvoice& invoice) { return invoice.outcome == Outcome::Rejected; }));
}

QStringList AnswerDigest::rejectedNumbers(const DigestAnswer& answer) const
{
    QStringList numbers;
    const DigestInvoice* invoice = invoices(answer);
    const DigestMessage* first = messages(answer);
    for (const DigestMessage* m = first; m != first + answer.messages; ++m) {
        // A message's invoice number is 1-based, with 0 for the answer itself, so it is tested
        // before the lookup: 2 reads invoice[1]. A rejected invoice that no message names is
        // missing here, though rejectedInvoices() counts it.
        if (m->namesInvoice && m->invoice > 0 && invoice[m->invoice - 1].outcome == Outcome::Rejected
            && !numbers.contains(text(m->value)))
            numbers << text(m->value);
    }
    return numbers;
}

std::optional<EarlierSubmission> AnswerDigest::earlier(int kod) const
{
    const auto it = m_earlier.constFind(kod);
    return it == m_earlier.cend() ? std::nullopt : std::optional<EarlierSubmission>(*it);
}

qint64 AnswerDigest::bytes() const
{
    // Capacities are counted, not sizes, since spare room is allocated too; the characters of the
    // texts are added in the loop below.
    qint64 total = qint64(sizeof(*this)) + qint64(m_answers.capacity() * sizeof(DigestAnswer))
        + qint64(m_invoices.capacity() * sizeof(DigestInvoice)) + qint64(m_messages.capacity() * sizeof(DigestMessage))
        + qint64(m_texts.capacity() * sizeof(QString))
        // A hash node holds its key and value beside a pointer or two.
        + qint64(m_byKod.size()) * qint64(sizeof(int) + sizeof(quint32) + 2 * sizeof(void*))
        + qint64(m_earlier.size()) * qint64(sizeof(int) + sizeof(EarlierSubmission) + 2 * sizeof(void*));
    for (const QString& text : m_texts)
        total += text.capacity() * qint64(sizeof(QChar));
    return total;
}

// A flag that is false for a valid value precedes the date and the time, and false sorts first. So
// 10:00 on a day comes before the same day with no time, and equal moments are settled by kod.
bool AnswerDigestBuilder::When::operator<(const When& other) const
{
    // NULLs last, as the server sorts them.
    return std::make_tuple(!date.isValid(), date, !time.isValid(), time, kod)
        < std::make_tuple(!other.date.isValid(), other.date, !other.time.isValid(), other.time, other.kod);
}

quint32 AnswerDigestBuilder::textId(const QString& text)
{
    if (text.isEmpty())
        return 0;
    // The id is the text's place in m_texts, so it has to be taken before the push_back.
    auto it = m_ids.find(text);
    if (it == m_ids.end()) {
        it = m_ids.insert(text, quint32(m_digest.m_texts.size()));
        m_digest.m_texts.push_back(text);
    }
    return *it;
}

// The first answer added for a kod wins; a later one is ignored.
void AnswerDigestBuilder::add(const SubmissionFacts& facts, const StatusAnswer& answer)
{
    if (has(facts.kod))
        return;
    DigestAnswer digest;
    digest.firstInvoice = quint32(m_digest.m_invoices.size());
    digest.firstMessage = quint32(m_digest.m_messages.size());
    const auto addMessage = [this](const ValidationMessage& message, quint16 invoice) {
        DigestMessage m;
        m.code = textId(message.errorCode);
        m.text = textId(message.message);
        m.value = textId(message.pointer.value);
        m.invoice = invoice;
        m.rank = quint8(readingRank(message));
        m.namesInvoice = namesInvoice(message.pointer);
        m_digest.m_messages.push_back(m);
    };
    for (const ValidationMessage& message : answer.messages)
        addMessage(message, 0);
    bool accepted = false;
    for (const ProcessingResult& result : answer.results) {
        const Outcome outcome = outcomeOf(result);
        accepted = accepted || isAccepted(outcome);
        // Pushed before its messages, so that the size gives the invoice its 1-based number: with
        // firstInvoice 10, the second invoice makes the size 12 and its messages get 2.
        m_digest.m_invoices.push_back({textId(result.invoiceStatus), outcome});
        for (const ValidationMessage& message : result.messages)
            addMessage(message, quint16(m_digest.m_invoices.size() - digest.firstInvoice));
    }
    digest.invoices = quint16(m_digest.m_invoices.size() - digest.firstInvoice);
    digest.messages = quint16(m_digest.m_messages.size() - digest.firstMessage);
    digest.outcome = outcomeOf(answer);
    if (digest.outcome == Outcome::Rejected && accepted)
        digest.outcome = Outcome::PartlyRejected;

    const quint32 index = quint32(m_digest.m_answers.size());
    m_digest.m_answers.push_back(digest);
    m_digest.m_byKod.insert(facts.kod, index);

    // When the answer's outcome gives no mark, the status in the row's own facts decides whether
    // it counts as a success.
    const bool unusable = statusMarkOf(digest.outcome) == StatusMark::None;
    if (isAccepted(digest.outcome) || (unusable && statusMarkOf(facts.invoiceStatus) == StatusMark::Done))
        addSuccess(facts, facts.bizonylatszam);
    if (digest.outcome == Outcome::Rejected || digest.outcome == Outcome::PartlyRejected) {
        // Matched in finish(), because the success it repeats may not have been added yet.
        std::vector<QString> numbers = repeatedNumbers(answer, facts);
        if (!numbers.empty())
            m_repeats.push_back({index, facts.adoszam, std::move(numbers), {facts.date, facts.time, facts.kod}});
    }
}

// Keeps the earliest success for a pair of adoszam and number, whatever the order of the calls.
void AnswerDigestBuilder::addSuccess(const SubmissionFacts& facts, const QString& number)
{
    if (number.isEmpty())
        return;
    const When when{facts.date, facts.time, facts.kod};
    const quint64 key = keyOf(facts.adoszam, number);
    const auto it = m_successes.find(key);
    if (it == m_successes.end())
        m_successes.insert(key, when);
    else if (when < *it)
        *it = when;
}

AnswerDigest AnswerDigestBuilder::finish()
{
    for (const Repeat& repeat : m_repeats) {
        std::optional<When> first;
        for (const QString& number : repeat.numbers) {
            const auto it = m_successes.constFind(keyOf(repeat.adoszam, number));
            // The success must come strictly before this submission: one at 09:00 explains a
            // rejection at 10:00 the same day, one at 11:00 does not. A single unexplained number
            // leaves the outcome as add() set it.
            if (it == m_successes.cend() || !(*it < repeat.when)) {
                first.reset();
                break;
            }
            if (!first)
                first = *it;
        }
        if (!first)
            continue;
        m_digest.m_answers[repeat.answer].outcome = Outcome::AlreadyReported;
        // For a batch, the submission kept is the one that got the first number through.
        m_digest.m_earlier.insert(repeat.when.kod, {first->kod, first->date});
    }
    // The lookup tables are dropped and the digest is moved out, so finish() has to be the last
    // call on a builder.
    m_ids.clear();
    m_successes.clear();
    m_repeats.clear();
    m_digest.m_answers.shrink_to_fit();
    m_digest.m_invoices.shrink_to_fit();
    m_digest.m_messages.shrink_to_fit();
    m_digest.m_texts.shrink_to_fit();
    return std::move(m_digest);
}

} // namespace nav
