#include "TableLock.h"

#include "TestCluster.h"

#include <stdexcept>

TableLock::TableLock(const TestCluster& cluster, const std::string& table, std::chrono::seconds hold)
{
    pg::Conn session = cluster.superuserSession();
    pg::Result locked(PQexec(session.get(), ("BEGIN; LOCK TABLE " + table + " IN ACCESS EXCLUSIVE MODE").c_str()));
    if (PQresultStatus(locked.get()) != PGRES_COMMAND_OK)
        throw std::runtime_error(std::string("TableLock: ") + PQerrorMessage(session.get()));
    // The server, not this thread, waits: the session ends its transaction on its own.
    const std::string release = "SELECT pg_sleep(" + std::to_string(hold.count()) + "); COMMIT";
    m_holder = std::thread([session = std::move(session), release] { pg::Result(PQexec(session.get(), release.c_str())); });
}

TableLock::~TableLock() { m_holder.join(); }
