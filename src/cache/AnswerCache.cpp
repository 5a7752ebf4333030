#include "cache/AnswerCache.h"

#include "platform/PrivateFiles.h"

#include <QCryptographicHash>
#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QStandardPaths>

#include <functional>

namespace cache {

namespace {

// What the file begins with, before its format's version.
const QByteArray magic = QByteArrayLiteral("verolita answer cache\n");
const QDataStream::Version streamVersion = QDataStream::Qt_6_0;

QByteArray checksumOf(const QByteArray& bytes) { return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256); }

// Writes an entry's body, each text as the id the writer gives it.
class BodyWriter {
public:
    BodyWriter(QDataStream& out, std::function<quint32(const QString&)> id) : m_out(out), m_id(std::move(id)) {}

    void text(const QString& text) { m_out << m_id(text); }
    void message(const nav::ValidationMessage& message)
    {
        m_out << quint8(message.technical);
        text(message.resultCode);
        text(message.errorCode);
        text(message.message);
        text(message.pointer.tag);
        text(message.pointer.value);
        text(message.pointer.line);
        text(message.pointer.originalInvoiceNumber);
    }
    void messages(const std::vector<nav::ValidationMessage>& messages)
    {
        m_out << quint32(messages.size());
        for (const nav::ValidationMessage& message : messages)
            this->message(message);
    }
    void entry(const nav::SubmissionFacts& facts, const nav::StatusAnswer& answer)
    {
        text(facts.adoszam);
        text(facts.bizonylatszam);
        m_out << facts.date << facts.time;
        text(facts.invoiceStatus);

        m_out << quint8(answer.kind);
        text(answer.funcCode);
        text(answer.errorCode);
        text(answer.message);
        messages(answer.messages);
        m_out << quint32(answer.results.size());
        for (const nav::ProcessingResult& result : answer.results) {
            text(result.index);
            text(result.batchIndex);
            text(result.invoiceStatus);
            messages(result.messages);
            m_out << quint8(result.originalRequestBytes.has_value()) << qint64(result.originalRequestBytes.value_or(0));
        }
        text(answer.readerError);
        m_out << qint64(answer.line) << qint64(answer.column);
    }

private:
    QDataStream& m_out;
    std::function<quint32(const QString&)> m_id;
};

// Reads what BodyWriter wrote; any id or count out of place makes the stream fail.
class BodyReader {
public:
    BodyReader(QDataStream& in, const std::vector<QString>& texts) : m_in(in), m_texts(texts) {}

    QString text()
    {
        quint32 id = 0;
        m_in >> id;
        if (id >= m_texts.size()) {
            m_in.setStatus(QDataStream::ReadCorruptData);
            return {};
        }
        return m_texts[id];
    }
    // A count no longer than what is left to read could hold.
    quint32 count()
    {
        quint32 n = 0;
        m_in >> n;
        if (n > quint32(m_in.device()->bytesAvailable())) {
            m_in.setStatus(QDataStream::ReadCorruptData);
            return 0;
        }
        return n;
    }
    void message(nav::ValidationMessage& message)
    {
        quint8 technical = 0;
        m_in >> technical;
        message.technical = technical != 0;
        message.resultCode = text();
        message.errorCode = text();
        message.message = text();
        message.pointer.tag = text();
        message.pointer.value = text();
        message.pointer.line = text();
        message.pointer.originalInvoiceNumber = text();
    }
    void messages(std::vector<nav::ValidationMessage>& messages)
    {
        messages.resize(count());
        for (nav::ValidationMessage& message : messages)
            this->message(message);
    }
    void entry(CachedAnswer& entry)
    {
        nav::SubmissionFacts& facts = entry.facts;
        facts.adoszam = text();
        facts.bizonylatszam = text();
        m_in >> facts.date >> facts.time;
        facts.invoiceStatus = text();

        nav::StatusAnswer& answer = entry.answer;
        quint8 kind = 0;
        m_in >> kind;
        if (kind > quint8(nav::StatusAnswer::Kind::NotAnAnswer))
            m_in.setStatus(QDataStream::ReadCorruptData);
        answer.kind = nav::StatusAnswer::Kind(kind);
        answer.funcCode = text();
        answer.errorCode = text();
        answer.message = text();
        messages(answer.messages);
        answer.results.resize(count());
        for (nav::ProcessingResult& result : answer.results) {
            result.index = text();
            result.batchIndex = text();
            result.invoiceStatus = text();
            messages(result.messages);
            quint8 has = 0;
            qint64 bytes = 0;
            m_in >> has >> bytes;
            if (has)
                result.originalRequestBytes = bytes;
        }
        answer.readerError = text();
        m_in >> answer.line >> answer.column;
    }

private:
    QDataStream& m_in;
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
    if (it == m_entries.cend() || it->key != key)
        return std::nullopt;
    QDataStream in(it->body);
    in.setVersion(streamVersion);
    CachedAnswer entry;
    BodyReader(in, m_texts).entry(entry);
    if (in.status() != QDataStream::Ok || !in.atEnd())
        return std::nullopt;
    entry.facts.kod = kod;
    return entry;
}

StoredAnswers readAnswerCache(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray bytes = file.readAll();
    if (!bytes.startsWith(magic))
        return {};
    QDataStream in(bytes.mid(magic.size()));
    in.setVersion(streamVersion);
    quint32 version = 0;
    QByteArray payload;
    QByteArray checksum;
    in >> version;
    if (version != answerCacheVersion)
        return {};
    in >> payload >> checksum;
    if (in.status() != QDataStream::Ok || !in.atEnd() || checksum != checksumOf(payload))
        return {};

    StoredAnswers stored;
    QDataStream entries(payload);
    entries.setVersion(streamVersion);
    quint32 texts = 0;
    entries >> texts;
    for (quint32 i = 0; i < texts && entries.status() == QDataStream::Ok; ++i) {
        QString text;
        entries >> text;
        stored.m_texts.push_back(text);
    }
    quint32 count = 0;
    entries >> count;
    for (quint32 i = 0; i < count && entries.status() == QDataStream::Ok; ++i) {
        qint32 kod = 0;
        StoredAnswers::Entry entry;
        entries >> kod >> entry.key >> entry.body;
        stored.m_entries.insert(kod, entry);
    }
    if (entries.status() != QDataStream::Ok || !entries.atEnd())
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
    QByteArray body;
    QDataStream bodyOut(&body, QIODevice::WriteOnly);
    bodyOut.setVersion(streamVersion);
    BodyWriter(bodyOut, [this](const QString& text) { return textId(text); }).entry(facts, answer);
    QByteArray record;
    QDataStream out(&record, QIODevice::WriteOnly);
    out.setVersion(streamVersion);
    out << qint32(facts.kod) << key << body;
    m_entries += record;
    ++m_count;
}

QByteArray AnswerCacheWriter::fileBytes() const
{
    QByteArray payload;
    QDataStream out(&payload, QIODevice::WriteOnly);
    out.setVersion(streamVersion);
    out << quint32(m_texts.size());
    for (const QString& text : m_texts)
        out << text;
    out << quint32(m_count);
    payload += m_entries;

    QByteArray rest;
    QDataStream head(&rest, QIODevice::WriteOnly);
    head.setVersion(streamVersion);
    head << answerCacheVersion << payload << checksumOf(payload);
    return magic + rest;
}

bool writeAnswerCache(const QString& path, const AnswerCacheWriter& entries, QString& error)
{
    return platform::writePrivateInFolder(path, entries.fileBytes(), error);
}

} // namespace cache
