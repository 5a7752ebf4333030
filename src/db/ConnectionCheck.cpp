#include "ConnectionCheck.h"

#include "Clock.h"
#include "DbError.h"
#include "TZConnection.h"
#include "TZQuery.h"

namespace {

class CursorGuard {
public:
    explicit CursorGuard(BusyCursor* cursor) : m_cursor(cursor)
    {
        if (m_cursor)
            m_cursor->show();
    }
    ~CursorGuard()
    {
        if (m_cursor)
            m_cursor->restore();
    }
    CursorGuard(const CursorGuard&) = delete;
    CursorGuard& operator=(const CursorGuard&) = delete;

private:
    BusyCursor* m_cursor;
};

} // namespace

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
        if (outcome == PingOutcome::TimedOut || m_clock.now() - start > m_limits.ping)
            m_log.write(m_clock, query.Name(), "Ping timeout (>20sec)");
        else if (outcome == PingOutcome::Healthy)
            return;
    }
    reconnect(query);
}

void ConnectionCheck::reconnect(TZQuery& query)
{
    TZConnection& connection = query.Connection();
    m_log.write(m_clock, query.Name(), "Reconnect cycle starting now.");
    {
        CursorGuard busy(m_cursor);
        const auto start = m_clock.now();
        const auto timeout = std::chrono::seconds(query.PingServerTimeout);
        connection.Disconnect();
        while (m_clock.now() - start < timeout && !connection.Connected()) {
            try {
                connection.Connect();
            } catch (const SqlError&) {
                connection.Disconnect();
            }
            if (!connection.Connected()) {
                m_log.write(m_clock, query.Name(), "* reconnect: Unsuccessful");
                // A refusing server answers at once: without a pause this would spin.
                if (m_clock.now() - start < timeout)
                    m_clock.sleepFor(m_limits.pause);
            }
        }
    }
    if (!connection.Connected()) {
        m_log.write(m_clock, query.Name(), "PingServer error!");
        throw EPingServerError();
    }
    m_log.write(m_clock, query.Name(), "The reconnection process was successful.");
}
