// The answers as decoded, kept from one run to the next in a file private to the user, so that
// a start reads from the server only the answers that changed since.
#pragma once

#include "nav/AnswerDigest.h"
#include "nav/StatusAnswer.h"

#include <QByteArray>
#include <QByteArrayList>
#include <QByteArrayView>
#include <QHash>
#include <QString>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace cache {

// A submission's answer with the columns its outcome depends on, as they were read together.
struct CachedAnswer {
    nav::SubmissionFacts facts;
    nav::StatusAnswer answer;
};

// The file's format; a file of another one is read as none.
constexpr quint32 answerCacheVersion = 1;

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
// anything but what writeAnswerCache wrote) give no entries.
StoredAnswers readAnswerCache(const QString& path);

// The entries of the next file, each text kept once.
class AnswerCacheWriter {
public:
    // `key` says what the row was when read (see StoredAnswers::find).
    void add(const QByteArray& key, const nav::SubmissionFacts& facts, const nav::StatusAnswer& answer);
    int size() const { return m_count; }
    // The whole file, in parts.
    QByteArrayList fileParts() const;

private:
    // A text's id in the file; 0 for a null text.
    quint32 textId(const QString& text);
    QHash<QString, quint32> m_ids;
    std::vector<QString> m_texts{QString()};
    QByteArray m_entries;
    int m_count = 0;
};

// Replaces the file at once, readable by the user only, in a folder private to the user. When
// `stopped` says so before the end, the file stays as it was and false comes with `error` empty.
bool writeAnswerCache(const QString& path, const AnswerCacheWriter& entries, QString& error,
                      const std::function<bool()>& stopped = {});

} // namespace cache
