// Reads every stored status answer in the background, on a session and a thread of its own,
// into a digest: the window's own session, its list and its current row stay untouched.
#pragma once

#include "answers/BackgroundRead.h"
#include "answers/RowAnswers.h"
#include "db/TZQuery.h"
#include "nav/AnswerDigest.h"
#include "rows/FoldedTexts.h"

#include <QObject>
#include <QString>
#include <functional>
#include <memory>

class TZConnection;

namespace answers {

class AnswerReader : public QObject, private QueryListener {
    Q_OBJECT
public:
    // Reads again each time `submissions` opens, on a session with its connection's settings.
    // With `cacheFolder`, what a read learnt is kept there, in a file per server and database,
    // and the next read takes from the server only the rows whose query_timestamp or
    // invoice_status changed since (and those whose kod several rows share).
    explicit AnswerReader(TZQuery& submissions, QString cacheFolder = QString());
    // Stops a read under way and waits for its thread, which ends within moments.
    ~AnswerReader() override;

    // The last finished read, or nullptr.
    std::shared_ptr<const nav::AnswerDigest> digest() const { return m_digest; }
    // Its answers by the rows of the list it read; nullptr without a digest.
    std::shared_ptr<const RowAnswers> rowAnswers() const { return m_rowAnswers; }
    // Its texts folded for the find bar, under the same ids; nullptr without a digest.
    std::shared_ptr<const FoldedTexts> searchTexts() const { return m_texts; }
    // Where the last finished read took its answers from.
    struct Tally {
        int fromServer = 0;
        int fromCache = 0;
        qint64 answerBytes = 0; // of the answers read from the server
    };
    Tally tally() const { return m_tally; }
    // The cache file of the list's server and database; empty without a cache folder.
    QString cacheFile() const;
    // The cache file is written after the window has the read's digest. The writing may go on
    // for `afterStopMs` after a stop, then gives up, the old file staying as it was. Tests hold
    // it with `beforeFile`, which runs on the read's thread just before the file is completed,
    // with the writing's own test of a stop.
    struct Keeping {
        qint64 afterStopMs = 1000;
        std::function<void(const std::function<bool()>& stopped)> beforeFile;
    };
    // For the reads that start from now on.
    void setKeeping(Keeping keeping) { m_keeping = std::move(keeping); }
    // Until a read has ended, its file written: its digest comes before.
    bool reading() const { return m_read.running(); }
    // Ends a read under way; the digest of the last one stays.
    void stop();
    // Reads again from the first page; a read under way ends first.
    void start();

    // Rows of the answers table per statement.
    static constexpr int pageRows = 1000;

signals:
    // What the find bar's status line shows: the progress, a failure, or nothing.
    void noteChanged(const QString& note);
    // A read finished: digest() is new.
    void digestChanged();

private:
    void queryOpenedOrClosed(TZQuery& query) override;
    void queryRowChanged(TZQuery&) override {}

    TZQuery& m_submissions;
    QString m_cacheFolder;
    Keeping m_keeping;
    Tally m_tally;
    std::shared_ptr<const nav::AnswerDigest> m_digest;
    std::shared_ptr<const RowAnswers> m_rowAnswers;
    std::shared_ptr<const FoldedTexts> m_texts;
    // Last: its thread ends before the rest goes.
    BackgroundRead m_read;
};

} // namespace answers
