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

// What the file begins with; then the format's version, the payload's checksum and the payload.
const QByteArray magic = QByteArrayLiteral("verolita answer cache\n");
constexpr int checksumSize = 32;
constexpr qint32 noTime = -1;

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
    explicit In(QByteArrayView data) : m_at(data.data()), m_end(data.data() + data.size()) {}
    bool failed() const { return m_failed; }
    bool atEnd() const { return m_at == m_end; }
    void fail() { m_failed = true; }
    qsizetype left() const { return m_end - m_at; }

    template <class T>
    T number()
    {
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
    if (in.failed() || !in.atEnd())
        return std::nullopt;
    entry.facts.kod = kod;
    return entry;
}

StoredAnswers readAnswerCache(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    StoredAnswers stored;
    stored.m_file = file.readAll();
    const QByteArrayView bytes(stored.m_file);
    const qsizetype head = magic.size() + qsizetype(sizeof(quint32)) + checksumSize;
    if (bytes.size() < head || !bytes.startsWith(magic))
        return {};
    In version(bytes.sliced(magic.size(), sizeof(quint32)));
    if (version.number<quint32>() != answerCacheVersion)
        return {};
    const QByteArrayView payload = bytes.sliced(head);
    if (bytes.sliced(head - checksumSize, checksumSize) != QByteArrayView(checksumOf(payload)))
        return {};

    In in(payload);
    const quint32 texts = in.count();
    stored.m_texts.reserve(texts + 1);
    stored.m_texts.emplace_back();
    for (quint32 i = 0; i < texts && !in.failed(); ++i)
        stored.m_texts.push_back(QString::fromUtf8(in.bytes()));
    const quint32 count = in.count();
    stored.m_entries.reserve(count);
    for (quint32 i = 0; i < count && !in.failed(); ++i) {
        const qint32 kod = in.number<qint32>();
        const QByteArrayView key = in.bytes();
        const QByteArrayView body = in.bytes();
        stored.m_entries.insert(kod, {key, body});
    }
    if (in.failed() || !in.atEnd())
        return {};
    return stored;
}

quint32 AnswerCacheWriter::textId(const QString& text)
{
    if (text.isNull())
        return 0;
    const auto it = m_ids.constFind(text);
    if (it != m_ids.cend())
        return *it;
    const quint32 id = quint32(m_texts.size());
    m_texts.push_back(text);
    m_ids.insert(text, id);
    return id;
}

void AnswerCacheWriter::add(const QByteArray& key, const nav::SubmissionFacts& facts, const nav::StatusAnswer& answer)
{
    Out out(m_entries);
    out.number(qint32(facts.kod));
    out.bytes(key);
    // The body's size goes before it, once it is known.
    const qsizetype sizeAt = m_entries.size();
    out.number(quint32(0));
    const auto id = [this](const QString& text) { return textId(text); };
    BodyWriter<decltype(id)>(out, id).entry(facts, answer);
    qToLittleEndian(quint32(m_entries.size() - sizeAt - qsizetype(sizeof(quint32))), m_entries.data() + sizeAt);
    ++m_count;
}

QByteArrayList AnswerCacheWriter::fileParts() const
{
    QByteArray texts;
    Out out(texts);
    out.number(quint32(m_texts.size() - 1));
    for (size_t id = 1; id < m_texts.size(); ++id)
        out.bytes(m_texts[id].toUtf8());
    out.number(quint32(m_count));

    QByteArray file = magic;
    Out head(file);
    head.number(answerCacheVersion);
    QCryptographicHash checksum(QCryptographicHash::Sha256);
    checksum.addData(texts);
    checksum.addData(m_entries);
    file += checksum.result();
    return {file, texts, m_entries};
}

bool writeAnswerCache(const QString& path, const AnswerCacheWriter& entries, QString& error,
                      const std::function<bool()>& stopped)
{
    return platform::writePrivateInFolder(path, entries.fileParts(), error, stopped);
}

} // namespace cache
