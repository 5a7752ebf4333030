// Reads every stored status answer in the background, on a session and a thread of its own,
// into a digest: the window's own session, its list and its current row stay untouched.
#pragma once

#include "db/TZQuery.h"
#include "nav/AnswerDigest.h"

#include <QObject>
#include <memory>

class TZConnection;

namespace answers {

class AnswerReader : public QObject, private QueryListener {
    Q_OBJECT
public:
    // Reads again each time `submissions` opens, on a session with its connection's settings.
    explicit AnswerReader(TZQuery& submissions);
    // Stops a read under way and waits for its thread, which ends within moments.
    ~AnswerReader() override;

    // The last finished read, or nullptr.
    std::shared_ptr<const nav::AnswerDigest> digest() const { return m_digest; }
    bool reading() const { return m_run != nullptr; }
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
    struct Run;
    void queryOpenedOrClosed(TZQuery& query) override;
    void queryRowChanged(TZQuery&) override {}
    // In the window's thread, when the read's thread has ended or is about to.
    void finished(std::shared_ptr<const nav::AnswerDigest> digest, const QString& failure);

    TZQuery& m_submissions;
    std::unique_ptr<Run> m_run;
    std::shared_ptr<const nav::AnswerDigest> m_digest;
};

} // namespace answers
