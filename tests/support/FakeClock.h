// A clock that stands still until told to move; sleeping moves it at once.
#pragma once

#include "db/Clock.h"

#include <functional>

class FakeClock : public Clock {
public:
    std::chrono::steady_clock::time_point now() const override { return m_now; }
    QDateTime localNow() const override { return m_local.addMSecs(std::chrono::duration_cast<std::chrono::milliseconds>(m_now - m_start).count()); }
    void sleepFor(std::chrono::milliseconds duration) override
    {
        ++sleeps;
        m_now += duration;
        if (onSleep)
            onSleep(sleeps);
    }

    int sleeps = 0;
    std::function<void(int)> onSleep; // runs after each sleep, with the count so far

private:
    std::chrono::steady_clock::time_point m_start{};
    std::chrono::steady_clock::time_point m_now{};
    QDateTime m_local{QDate(2024, 3, 5), QTime(14, 7, 9)};
};
