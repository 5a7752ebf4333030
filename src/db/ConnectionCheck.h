// The check before every open: ping the server, and reconnect for a while when it is gone.
#pragma once

#include "db/ConnectionLog.h"
#include "db/TZConnection.h"

#include <chrono>

class Clock;
class TZQuery;

struct CheckLimits {
    std::chrono::milliseconds ping = defaultPingLimit; // a slower ping counts as failed
    std::chrono::milliseconds pause{500};   // between connect attempts
};

// The busy cursor for the whole application.
class BusyCursor {
public:
    virtual ~BusyCursor() = default;
    virtual void show() = 0;
    virtual void restore() = 0;

    // Shows the cursor (none: nothing) while it lives.
    class Shown {
    public:
        explicit Shown(BusyCursor* cursor) : m_cursor(cursor)
        {
            if (m_cursor)
                m_cursor->show();
        }
        ~Shown()
        {
            if (m_cursor)
                m_cursor->restore();
        }
        Shown(const Shown&) = delete;
        Shown& operator=(const Shown&) = delete;

    private:
        BusyCursor* m_cursor;
    };
};

class ConnectionCheck {
public:
    ConnectionCheck(Clock& clock, ConnectionLog log, BusyCursor* cursor = nullptr, CheckLimits limits = {});

    // Returns when the query's connection answers; raises EPingServerError otherwise.
    void PingServerAndReconnect(TZQuery& query);

    const ConnectionLog& log() const { return m_log; }

private:
    void reconnect(TZQuery& query);
    std::chrono::milliseconds timeLeft(std::chrono::steady_clock::time_point end) const;

    Clock& m_clock;
    ConnectionLog m_log;
    BusyCursor* m_cursor;
    CheckLimits m_limits;
};
