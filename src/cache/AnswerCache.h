// The answers as decoded, kept from one run to the next in a file private to the user, so that
// a start reads from the server only the answers that changed since.
#pragma once

#include "nav/AnswerDigest.h"
#include "nav/StatusAnswer.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QCryptographicHash>
#include <QHash>
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace platform {
class PrivateFileWriter;
}

namespace cache {

// A submission's answer with the columns its outcome depends on, as they were read together.
struct CachedAnswer {
    nav::SubmissionFacts facts;
    nav::StatusAnswer answer;
};

// The file's format; a file of another one is read as none.
constexpr quint32 answerCacheVersion = 2;

// $XDG_CACHE_HOME/verolita, else ~/.cache/verolita.
QString answerCacheFolder();
// One file per server and database, named by a hash of them: nothing in the name can be read back.
QString answerCacheFileName(const std::string& host, int port, const std::string& database);

// The entries of a cache file; each is decoded only when asked for.
class StoredAnswers {
public:
    // The entry of `kod` if it was stored under `key`; none when it was not, or is damaged.
    std::optional<CachedAnswer> find(int kod, const QByteArray& key) const;
    int size() const { return int(m_entries.size()); }

private:
    friend StoredAnswers readAnswerCache(const QString& path);
    struct Entry {
        QByteArrayView key; // in m_file
        QByteArrayView body;
    };
    QByteArray m_file;
    std::vector<QString> m_texts; // by id, 0 being none
    QHash<int, Entry> m_entries;
};

// A missing file, one of another format and a damaged one (cut short, its checksum wrong,
// anything but what AnswerCacheWriter wrote) give no entries.
StoredAnswers readAnswerCache(const QString& path);

// The next file, its entries written as they come, each text once, beside the file it replaces:
// that one stays as it was until commit().
class AnswerCacheWriter {
public:
    explicit AnswerCacheWriter(const QString& path);
    ~AnswerCacheWriter();
    AnswerCacheWriter(const AnswerCacheWriter&) = delete;
    AnswerCacheWriter& operator=(const AnswerCacheWriter&) = delete;

    // `key` says what the row was when read (see StoredAnswers::find).
    void add(const QByteArray& key, const nav::SubmissionFacts& facts, const nav::StatusAnswer& answer);
    int size() const { return m_count; }
    // Puts the file in the old one's place at once, readable by the user only, in a folder
    // private to the user. When `stopped` says so before the end, the old file stays as it was
    // and false comes with `error` empty.
    bool commit(QString& error, const std::function<bool()>& stopped = {});

private:
    // A text's id in the file, its text written first when new; 0 for a null text.
    quint32 textId(const QString& text);
    // Writes what has gathered once it is `atLeast` long.
    void flush(qsizetype atLeast);

    std::unique_ptr<platform::PrivateFileWriter> m_file;
    QCryptographicHash m_checksum{QCryptographicHash::Sha256};
    QByteArray m_pending;
    QByteArray m_body;
    QHash<QString, quint32> m_ids;
    int m_count = 0;
};

} // namespace cache
