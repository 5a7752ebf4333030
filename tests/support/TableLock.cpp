/*
 * Keeps a table locked against all other use for a limited time. The constructor returns with the
 * lock granted and hands its session to a thread, where the server sleeps and then commits.
 * waitForWaiter watches through a second session, since the first is busy, and the destructor cuts
 * the sleep short.
 */
#include "TableLock.h"

#include "TestCluster.h"

#include <stdexcept>

TableLock::TableLock(const TestCluster& cluster, const std::string& table, std::chrono::seconds hold)
    : m_cluster(cluster), m_table(table)
{
    pg::Conn session = cluster.superuserSession();
    pg::Result locked(PQexec(session.get(), ("BEGIN; LOCK TABLE " + table + " IN ACCESS EXCLUSIVE MODE").c_str()));
    if (PQresultStatus(locked.get()) != PGRES_COMMAND_OK)
        throw std::runtime_error(std::string("TableLock: ") + PQerrorMessage(session.get()));
    // Taken before the session moves into the thread: PQcancel works from this handle while the
    // thread is still inside PQexec.
    m_cancel.reset(PQgetCancel(session.get()));
    // The server, not this thread, waits: the session ends its transaction on its own, or
    // rolls it back when the wait is cancelled, and the thread's end closes it.
    const std::string release = "SELECT pg_sleep(" + std::to_string(hold.count()) + "); COMMIT";
    m_holder = std::thread([session = std::move(session), release] { pg::Result(PQexec(session.get(), release.c_str())); });
}

TableLock::~TableLock()
{
    char error[256];
    if (m_cancel)
        PQcancel(m_cancel.get(), error, int(sizeof error));
    // Destroying a thread not yet joined would end the program.
    m_holder.join();
}

bool TableLock::waitForWaiter(std::chrono::milliseconds limit) const
{
    const pg::Conn session = m_cluster.superuserSession();
    // The holder's own lock is granted, so only sessions still queued for the table count.
    const std::string waiting = "SELECT count(*) FROM pg_locks WHERE NOT granted AND relation = "
                                + sqlLiteral(m_table) + "::regclass";
    const auto deadline = std::chrono::steady_clock::now() + limit;
    for (;;) {
        const pg::Result res(PQexec(session.get(), waiting.c_str()));
        if (PQresultStatus(res.get()) != PGRES_TUPLES_OK)
            throw std::runtime_error(std::string("TableLock: ") + PQerrorMessage(session.get()));
        if (std::string(PQgetvalue(res.get(), 0, 0)) != "0")
            return true;
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}
