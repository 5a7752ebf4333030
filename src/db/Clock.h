// Time as the connection check sees it; tests replace it to run a 30-second cycle at once.
#pragma once

#include "db/DbError.h"
#include "platform/Waits.h"

#include <QDateTime>
#include <chrono>

class Clock {
public:
    virtual ~Clock() = default;
    virtual std::chrono::steady_clock::time_point now() const = 0;
    virtual QDateTime localNow() const = 0;
    virtual void sleepFor(std::chrono::milliseconds duration) = 0;
};

class SystemClock : public Clock {
public:
    std::chrono::steady_clock::time_point now() const override { return std::chrono::steady_clock::now(); }
    QDateTime localNow() const override { return QDateTime::currentDateTime(); }
    // A stop request ends the pause at once.
    void sleepFor(std::chrono::milliseconds duration) override
    {
        if (platform::waitUntil(now() + duration) == platform::Wait::Stopped)
            throw StopRequested();
    }
};
