// Work done between two turns of the event loop, in steps while the turn's time lasts, so
// that the window answers at once however long the whole takes.
#pragma once

#include <QtGlobal>
#include <chrono>
#include <functional>

class TurnBudget {
public:
    // Milliseconds on a steady clock; a test's own clock can count steps instead.
    using Clock = std::function<qint64()>;

    explicit TurnBudget(qint64 milliseconds = 15, Clock clock = steadyMilliseconds)
        : m_milliseconds(milliseconds), m_clock(std::move(clock))
    {
    }

    // Runs `step` until it is done (true) or the turn's time is spent (false).
    template <class Step>
    bool stepsDone(Step step) const
    {
        const qint64 start = m_clock();
        do {
            if (step())
                return true;
        } while (m_clock() - start < m_milliseconds);
        return false;
    }

    static qint64 steadyMilliseconds()
    {
        using namespace std::chrono;
        return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
    }

private:
    qint64 m_milliseconds;
    Clock m_clock;
};
