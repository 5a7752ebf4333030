/*
 * Runs one read at a time on a thread with a database connection of its own. What that thread has
 * to tell is posted to this object's thread, where results are applied and signals emitted. A run
 * is known by its id there, and its stop switch and thread object stay in place until the thread
 * has been joined.
 */
#include "answers/BackgroundRead.h"

#include "db/DbError.h"
#include "db/TZConnection.h"
#include "platform/Stop.h"

#include <algorithm>
#include <thread>

namespace answers {

// A read under way: its thread and what stops it.
struct BackgroundRead::Run {
    quint64 id = 0;
    platform::StopSwitch stop;
    std::thread thread;
};

BackgroundRead::BackgroundRead(QString progressText, QString failureText)
    : m_progressText(std::move(progressText)), m_failureText(std::move(failureText))
{
}

BackgroundRead::~BackgroundRead() { stop(); }

void BackgroundRead::stop()
{
    if (!m_run)
        return;
    // Raised before the join, which would otherwise wait for the whole read.
    m_run->stop.raise();
    m_run->thread.join();
    m_run.reset();
}

void BackgroundRead::start(const ConnectionProperties& settings, const char* name, const char* applicationName,
                           Work work)
{
    static quint64 lastId = 0;
    stop();
    m_run = std::make_unique<Run>();
    Run& run = *m_run;
    run.id = ++lastId;
    const quint64 id = run.id;
    platform::StopSwitch& stop = run.stop;
    emit noteChanged(m_progressText.arg(0));

    // Reports go to the window's thread; one for a read that is gone by then is dropped.
    const auto report = [this, id](std::function<void()> call) {
        // The id is compared when the call is delivered, not when it is posted: if read 5 is
        // stopped and read 6 started in between, a call left over from 5 finds 6 and does nothing.
        QMetaObject::invokeMethod(this, [this, id, call] {
            if (m_run && m_run->id == id)
                call();
        }, Qt::QueuedConnection);
    };
    run.thread = std::thread([settings, name, applicationName, work = std::move(work), &stop, report, this] {
        const platform::StopSwitch::Watch watch(stop);
        std::function<void()> result;
        QString failure;
        try {
            TZConnection connection(name);
            static_cast<ConnectionProperties&>(connection) = settings;
            connection.ApplicationName = applicationName;
            connection.Connect();
            int shown = 0;
            Session session{connection, stop,
                            [&](qint64 done, qint64 total) {
                                // 500 of 2000 rows give 25. The divisor is at least 1, so a total
                                // of 0 is no division by zero, and the cap of 99 holds when more
                                // rows arrive than were counted.
                                const int percent = int(std::min<qint64>(99, done * 100 / std::max<qint64>(1, total)));
                                if (percent != shown) {
                                    shown = percent;
                                    report([this, percent] { emit noteChanged(m_progressText.arg(percent)); });
                                }
                            },
                            [&](std::function<void()> handed) {
                                report([this, handed] { apply(handed, QString()); });
                            }};
            result = work(session);
            // A stopped run posts no end: stop() joins the thread and clears m_run itself.
            if (stop.raised())
                return;
        } catch (const StopRequested&) {
            return; // the window is closing, or the list opened again: nothing to tell
        } catch (const std::exception& e) {
            failure = QString::fromLocal8Bit(e.what());
        }
        // The session has ended by now: the window's thread joins this one at once.
        report([this, result, failure] { finished(result, failure); });
    });
}

void BackgroundRead::finished(const std::function<void()>& result, const QString& failure)
{
    m_run->thread.join();
    // Cleared before apply(), so that running() is already false for the slots and one of them may
    // start a new read.
    m_run.reset();
    // Both are empty after a handed-over result, which has been applied and announced already; a
    // second ended() would repeat it.
    if (result || !failure.isEmpty())
        apply(result, failure);
}

void BackgroundRead::apply(const std::function<void()>& result, const QString& failure)
{
    emit noteChanged(failure.isEmpty() ? QString() : m_failureText.arg(failure));
    if (result)
        result();
    emit ended(bool(result));
}

QSet<int> sharedKods(TZConnection& connection, const std::string& from, const std::string& key)
{
    QSet<int> shared;
    // NULLs are left out because GROUP BY would gather them into one group. Kods 5, 7, 7 give the
    // set {7}.
    const pg::Result repeats = connection.exec("SELECT " + key + from + " WHERE " + key + " IS NOT NULL GROUP BY "
                                               + key + " HAVING count(*) > 1");
    for (int row = 0, n = repeats ? PQntuples(repeats.get()) : 0; row < n; ++row)
        shared.insert(std::atoi(PQgetvalue(repeats.get(), row, 0)));
    return shared;
}

} // namespace answers
