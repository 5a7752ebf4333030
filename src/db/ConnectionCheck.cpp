/*
 * Makes sure a query's connection answers before the query is opened. A healthy, quick ping ends
 * the check; a lost connection or a failed or slow ping leads to a cycle of connect attempts with
 * pauses, bounded by the query's own timeout. Each stage of that cycle is logged, and its failure
 * is raised as an exception.
 */
#include "db/ConnectionCheck.h"

#include "db/Clock.h"
#include "db/DbError.h"
#include "db/TZConnection.h"
#include "db/TZQuery.h"

#include <algorithm>

ConnectionCheck::ConnectionCheck(Clock& clock, ConnectionLog log, BusyCursor* cursor, CheckLimits limits)
    : m_clock(clock), m_log(std::move(log)), m_cursor(cursor), m_limits(limits)
{
}

void ConnectionCheck::PingServerAndReconnect(TZQuery& query)
{
    if (!query.PingServerBeforeOpen)
        return;
    TZConnection& connection = query.Connection();
    if (connection.Connected()) {
        const auto start = m_clock.now();
        const PingOutcome outcome = connection.Ping(m_limits.ping);
        // The elapsed time is checked too, so a healthy answer that came too late still leads to a
        // reconnect.
        if (outcome == PingOutcome::TimedOut || m_clock.now() - start > m_limits.ping)
            m_log.write(m_clock, query.Name(), "Ping timeout (>20sec)");
        else if (outcome == PingOutcome::Healthy)
            return;
    }
    reconnect(query);
}

std::chrono::milliseconds ConnectionCheck::timeLeft(std::chrono::steady_clock::time_point end) const
{
    // Rounded up, so 0.4 ms left counts as 1 ms and zero means that the end is really reached.
    return std::chrono::ceil<std::chrono::milliseconds>(end - m_clock.now());
}

void ConnectionCheck::reconnect(TZQuery& query)
{
    TZConnection& connection = query.Connection();
    m_log.write(m_clock, query.Name(), "Reconnect cycle starting now.");
    {
        // The block ends before the result is reported, so the cursor is back before the error is
        // raised, and also when a stop request thrown by the pause leaves the loop.
        const BusyCursor::Shown busy(m_cursor);
        const auto end = m_clock.now() + std::chrono::seconds(query.PingServerTimeout);
        connection.Disconnect();
        for (auto left = timeLeft(end); left.count() > 0 && !connection.Connected(); left = timeLeft(end)) {
            // No attempt may outlast the cycle: a server that never answers would hold it forever.
            try {
                connection.Connect(std::min(connection.ConnectTimeout, left));
            } catch (const SqlError&) {
                connection.Disconnect();
            }
            if (!connection.Connected()) {
                m_log.write(m_clock, query.Name(), "* reconnect: Unsuccessful");
                // A refusing server answers at once: without a pause this would spin.
                if (const auto rest = timeLeft(end); rest.count() > 0)
                    m_clock.sleepFor(std::min(m_limits.pause, rest));
            }
        }
    }
    if (!connection.Connected()) {
        m_log.write(m_clock, query.Name(), "PingServer error!");
        throw EPingServerError();
    }
    m_log.write(m_clock, query.Name(), "The reconnection process was successful.");
}
