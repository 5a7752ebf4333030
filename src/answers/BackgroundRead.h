// A read of many rows on a session and a thread of its own, so that the window's session, its
// lists and its thread stay untouched: its progress and its end come to the window's thread.
#pragma once

#include "db/ConnectionProperties.h"

#include <QObject>
#include <QString>
#include <QSet>
#include <functional>
#include <memory>
#include <string>

class TZConnection;

namespace platform {
class StopSwitch;
}

namespace answers {

class BackgroundRead : public QObject {
    Q_OBJECT
public:
    // What a read's thread has: its session, connected, and whether to stop.
    struct Session {
        TZConnection& connection;
        const platform::StopSwitch& stop;
        // Tells the window's thread how far the read is: `done` of `total` rows.
        std::function<void(qint64 done, qint64 total)> progress;
        // Gives the window's thread what it does with the read's result at once, as at the
        // read's end, while this thread goes on with work the window need not wait for (keeping
        // a file); the read runs until that work returns, then returns nothing.
        std::function<void(std::function<void()> result)> handOver;
    };
    // Runs on the read's thread; returns what the window's thread does with its result, or
    // nothing when it stopped or handed its result over. An exception ends the read as failed.
    using Work = std::function<std::function<void()>(Session& session)>;

    // The notes: `progressText` takes the percentage ("Válaszok olvasása: %1%"), `failureText`
    // the reason ("A válaszok olvasása nem sikerült: %1").
    BackgroundRead(QString progressText, QString failureText);
    // Stops a read under way and waits for its thread, which ends within moments.
    ~BackgroundRead() override;

    // Until its work has returned, a result handed over or not.
    bool running() const { return m_run != nullptr; }
    // Reads on a new session `name` with `settings`; a read under way ends first.
    void start(const ConnectionProperties& settings, const char* name, const char* applicationName, Work work);
    // Ends a read under way; nothing is reported for it.
    void stop();

signals:
    // What the list's status line shows: the progress, a failure, or nothing.
    void noteChanged(const QString& note);
    // A read ended: its result's call has run, or it failed.
    void ended(bool succeeded);

private:
    struct Run;
    void finished(const std::function<void()>& result, const QString& failure);
    void apply(const std::function<void()>& result, const QString& failure);

    QString m_progressText;
    QString m_failureText;
    std::unique_ptr<Run> m_run;
};

// The kods that several rows of `from` share ("  FROM table alias", its key `alias.kod`): a
// pane shows, for those, the first row its own statement returns.
QSet<int> sharedKods(TZConnection& connection, const std::string& from, const std::string& key);

} // namespace answers
