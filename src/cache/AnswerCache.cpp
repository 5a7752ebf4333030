/*
 * Stores decoded status answers in a checksummed binary file and reads them back.
 * AnswerCacheWriter collects records in memory through Out and BodyWriter, hands them to the
 * private file in blocks and adds the checksum in commit(). readAnswerCache() checks header and
 * checksum and splits the payload into texts and undecoded entries; StoredAnswers::find() then
 * decodes one entry with BodyReader. Out and In, like BodyWriter and BodyReader, must agree on the
 * order and width of the fields. A change to the layout needs a new answerCacheVersion, since the
 * checksum of an older file would still match.
 */
#include "cache/AnswerCache.h"

#include "platform/PrivateFiles.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QtEndian>

#include <limits>

namespace cache {

namespace {

// What the file begins with; then the format's version, the payload and the payload's checksum.
// The payload is records one after the other: a text, which takes the next id from 1, or an
// entry, whose texts come before it.
const QByteArray magic = QByteArrayLiteral("verolita answer cache\n");
constexpr int checksumSize = 32;
constexpr quint8 textRecord = 1;
constexpr quint8 entryRecord = 2;
constexpr qint32 noTime = -1;
// What gathers before it is written.
constexpr qsizetype writtenAtOnce = 4 << 20;

QByteArray checksumOf(QByteArrayView bytes) { return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256); }

// Little-endian numbers and counted bytes, appended.
class Out {
public:
    explicit Out(QByteArray& bytes) : m_bytes(bytes) {}
    template <class T>
    void number(T value)
    {
        char raw[sizeof(T)];
        qToLittleEndian(value, raw);
        m_bytes.append(raw, qsizetype(sizeof(T)));
    }
    void bytes(QByteArrayView data)
    {
        number(quint32(data.size()));
        m_bytes.append(data);
    }

private:
    QByteArray& m_bytes;
};

// Reads what Out wrote; reading past the end, or what does not fit, marks it failed.
class In {
public:
    // Only points into the data, so the buffer must outlive the reader and the views that bytes()
    // returns.
    explicit In(QByteArrayView data) : m_at(data.data()), m_end(data.data() + data.size()) {}
    bool failed() const { return m_failed; }
    bool atEnd() const { return m_at == m_end; }
    void fail() { m_failed = true; }
    qsizetype left() const { return m_end - m_at; }

    template <class T>
    T number()
    {
        // A failed read returns 0 and leaves the position alone. The mark is never cleared, so
        // callers can read a whole structure and ask failed() once at the end.
        if (left() < qsizetype(sizeof(T))) {
            m_failed = true;
            return T();
        }
        const T value = qFromLittleEndian<T>(m_at);
        m_at += sizeof(T);
        return value;
    }
    QByteArrayView bytes()
    {
        const quint32 size = number<quint32>();
        if (m_failed || left() < qsizetype(size)) {
            m_failed = true;
            return {};
        }
        const QByteArrayView data(m_at, size);
        m_at += size;
        return data;
    }
    // A count of items no smaller than a byte each.
    quint32 count()
    {
        const quint32 n = number<quint32>();
        // Bounds the resize() calls that use the result: a count of 1000 with 50 bytes left fails
        // and gives 0, so a damaged number cannot reserve a huge array.
        if (n > quint32(left()))
            m_failed = true;
        return m_failed ? 0 : n;
    }

private:
    const char* m_at;
    const char* m_end;
    bool m_failed = false;
};

// An entry's body, each text as the id that `Id` gives it.
template <class Id>
class BodyWriter {
public:
    BodyWriter(Out& out, Id id) : m_out(out), m_id(id) {}

    void text(const QString& text) { m_out.number(m_id(text)); }
    void message(const nav::ValidationMessage& message)
    {
        m_out.number(quint8(message.technical));
        for (const QString* part : {&message.resultCode, &message.errorCode, &message.message, &message.pointer.tag,
                                    &message.pointer.value, &message.pointer.line,
                                    &message.pointer.originalInvoiceNumber})
            text(*part);
    }
    void messages(const std::vector<nav::ValidationMessage>& messages)
    {
        m_out.number(quint32(messages.size()));
        for (const nav::ValidationMessage& message : messages)
            this->message(message);
    }
    void entry(const nav::SubmissionFacts& facts, const nav::StatusAnswer& answer)
    {
        text(facts.adoszam);
        text(facts.bizonylatszam);
        m_out.number(qint64(facts.date.toJulianDay()));
        m_out.number(facts.time.isValid() ? qint32(facts.time.msecsSinceStartOfDay()) : noTime);
        text(facts.invoiceStatus);

        m_out.number(quint8(answer.kind));
        text(answer.funcCode);
        text(answer.errorCode);
        text(answer.message);
        messages(answer.messages);
        m_out.number(quint32(answer.results.size()));
        for (const nav::ProcessingResult& result : answer.results) {
            text(result.index);
            text(result.batchIndex);
            text(result.invoiceStatus);
            messages(result.messages);
            // The flag keeps an absent size apart from a stored 0, and the number is written in
            // both cases so that the layout stays fixed.
            m_out.number(quint8(result.originalRequestBytes.has_value()));
            m_out.number(qint64(result.originalRequestBytes.value_or(0)));
        }
        text(answer.readerError);
        m_out.number(qint64(answer.line));
        m_out.number(qint64(answer.column));
    }

private:
    Out& m_out;
    Id m_id;
};

// Reads what BodyWriter wrote; an id or a count out of place fails it.
class BodyReader {
public:
    BodyReader(In& in, const std::vector<QString>& texts) : m_in(in), m_texts(texts) {}

    QString text()
    {
        // Id 0 finds the null text that readAnswerCache() puts first. An id past the table marks
        // the read failed and gives a null text, and find() then drops the entry.
        const quint32 id = m_in.number<quint32>();
        if (id >= m_texts.size()) {
            m_in.fail();
            return {};
        }
        return m_texts[id];
    }
    void message(nav::ValidationMessage& message)
    {
        message.technical = m_in.number<quint8>() != 0;
        for (QString* part : {&message.resultCode, &message.errorCode, &message.message, &message.pointer.tag,
                              &message.pointer.value, &message.pointer.line, &message.pointer.originalInvoiceNumber})
            *part = text();
    }
    void messages(std::vector<nav::ValidationMessage>& messages)
    {
        messages.resize(m_in.count());
        for (nav::ValidationMessage& message : messages)
            this->message(message);
    }
    void entry(CachedAnswer& entry)
    {
        nav::SubmissionFacts& facts = entry.facts;
        facts.adoszam = text();
        facts.bizonylatszam = text();
        facts.date = QDate::fromJulianDay(m_in.number<qint64>());
        const qint32 time = m_in.number<qint32>();
        facts.time = time == noTime ? QTime() : QTime::fromMSecsSinceStartOfDay(time);
        facts.invoiceStatus = text();

        nav::StatusAnswer& answer = entry.answer;
        const quint8 kind = m_in.number<quint8>();
        // Kinds are checked against the value of NotAnAnswer, so a kind numbered above it would be
        // refused here until the bound is moved.
        if (kind > quint8(nav::StatusAnswer::Kind::NotAnAnswer))
            m_in.fail();
        answer.kind = nav::StatusAnswer::Kind(kind);
        answer.funcCode = text();
        answer.errorCode = text();
        answer.message = text();
        messages(answer.messages);
        answer.results.resize(m_in.count());
        for (nav::ProcessingResult& result : answer.results) {
            result.index = text();
            result.batchIndex = text();
            result.invoiceStatus = text();
            messages(result.messages);
            const bool known = m_in.number<quint8>() != 0;
            const qint64 bytes = m_in.number<qint64>();
            if (known)
                result.originalRequestBytes = bytes;
        }
        answer.readerError = text();
        answer.line = m_in.number<qint64>();
        answer.column = m_in.number<qint64>();
    }

private:
    In& m_in;
    const std::vector<QString>& m_texts;
};

} // namespace

QString answerCacheFolder()
{
    return QDir(QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation)).filePath(QStringLiteral("verolita"));
}

QString answerCacheFileName(const std::string& host, int port, const std::string& database)
{
    // The newlines keep the parts apart: without them host "a1" with port 2 and host "a" with port
    // 12 would both begin "a12" and could share a file.
    QByteArray server = QByteArray::fromStdString(host) + '\n' + QByteArray::number(port) + '\n'
                        + QByteArray::fromStdString(database);
    return QStringLiteral("answers-%1.cache").arg(QString::fromLatin1(checksumOf(server).toHex().left(32)));
}

std::optional<CachedAnswer> StoredAnswers::find(int kod, const QByteArray& key) const
{
    const auto it = m_entries.constFind(kod);
    if (it == m_entries.cend() || it->key != QByteArrayView(key))
        return std::nullopt;
    In in(it->body);
    CachedAnswer entry;
    BodyReader(in, m_texts).entry(entry);
    // Bytes left over mean that the body does not match the layout, so the entry is dropped just
    // as when a read runs short; the other entries stay usable.
    if (in.failed() || !in.atEnd())
        return std::nullopt;
    // The body does not carry kod; it stands in the entry's record as the key of m_entries and is
    // put back here.
    entry.facts.kod = kod;
    return entry;
}

StoredAnswers readAnswerCache(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    StoredAnswers stored;
    // The entries keep views into this buffer, so it travels with them in StoredAnswers and must
    // not be changed once they are made.
    stored.m_file = file.readAll();
    const QByteArrayView bytes(stored.m_file);
    const qsizetype head = magic.size() + qsizetype(sizeof(quint32));
    // The least length is 22 + 4 + 32 = 58 bytes; checking it first keeps the slices below in
    // range.
    if (bytes.size() < head + checksumSize || !bytes.startsWith(magic))
        return {};
    In version(bytes.sliced(magic.size(), sizeof(quint32)));
    if (version.number<quint32>() != answerCacheVersion)
        return {};
    const QByteArrayView payload = bytes.sliced(head, bytes.size() - head - checksumSize);
    // The checksum covers the records only, not the magic or the version, in line with what
    // flush() feeds it.
    if (bytes.last(checksumSize) != QByteArrayView(checksumOf(payload)))
        return {};

    In in(payload);
    // Takes index 0 for the null text, so the first text record gets id 1.
    stored.m_texts.emplace_back();
    while (!in.atEnd() && !in.failed()) {
        const quint8 record = in.number<quint8>();
        if (record == textRecord) {
            stored.m_texts.push_back(QString::fromUtf8(in.bytes()));
        } else if (record == entryRecord) {
            const qint32 kod = in.number<qint32>();
            const QByteArrayView key = in.bytes();
            const QByteArrayView body = in.bytes();
            stored.m_entries.insert(kod, {key, body});
        } else {
            in.fail();
        }
    }
    if (in.failed())
        return {};
    return stored;
}

AnswerCacheWriter::AnswerCacheWriter(const QString& path)
    : m_file(std::make_unique<platform::PrivateFileWriter>(path, true))
{
    QByteArray head = magic;
    Out(head).number(answerCacheVersion);
    // Goes straight to the file, past m_pending, as the header must stay out of the checksum.
    m_file->write(head);
}

AnswerCacheWriter::~AnswerCacheWriter() = default;

quint32 AnswerCacheWriter::textId(const QString& text)
{
    // An empty text that is not null gets past here and has a record of its own, so the two stay
    // apart after reading.
    if (text.isNull())
        return 0;
    const auto it = m_ids.constFind(text);
    if (it != m_ids.cend())
        return *it;
    // Ids follow the order of the text records, which the reader counts in the same way. With "OK"
    // and then "ERROR" as the first texts they are 1 and 2, and a second "OK" returns 1 with no
    // new record.
    const quint32 id = quint32(m_ids.size() + 1);
    Out out(m_pending);
    out.number(textRecord);
    out.bytes(text.toUtf8());
    m_ids.insert(text, id);
    return id;
}

void AnswerCacheWriter::add(const QByteArray& key, const nav::SubmissionFacts& facts, const nav::StatusAnswer& answer)
{
    // The body gathers apart, as its new texts go out before it.
    m_body.resize(0);
    Out body(m_body);
    const auto id = [this](const QString& text) { return textId(text); };
    BodyWriter<decltype(id)>(body, id).entry(facts, answer);
    Out out(m_pending);
    out.number(entryRecord);
    out.number(qint32(facts.kod));
    out.bytes(key);
    out.bytes(m_body);
    ++m_count;
    flush(writtenAtOnce);
}

void AnswerCacheWriter::flush(qsizetype atLeast)
{
    if (m_pending.size() < atLeast)
        return;
    // The checksum takes the same bytes in the same order as the file, so it makes no difference
    // where the blocks are cut.
    m_checksum.addData(m_pending);
    m_file->write(m_pending);
    m_pending.resize(0);
}

bool AnswerCacheWriter::commit(QString& error, const std::function<bool()>& stopped)
{
    const auto stop = [&] {
        if (!stopped || !stopped())
            return false;
        // m_file is null from here on, so the writer can take no more entries and no second
        // commit.
        m_file.reset(); // the old file stays
        error.clear();
        return true;
    };
    if (stop())
        return false;
    // A limit of 0 writes whatever is left, however little, so that the checksum after it covers
    // the whole payload.
    flush(0);
    m_file->write(m_checksum.result());
    return !stop() && m_file->commit(error);
}

} // namespace cache
