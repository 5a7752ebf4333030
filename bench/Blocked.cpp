/*
 * Runs work from a local event loop and measures its cost along with the longest gap between two
 * turns of that loop, as a zero-interval timer sees them.
 */
#include "Blocked.h"

#include "Events.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#include <algorithm>

Blocked blockedWhile(const std::function<void()>& start, const std::function<bool()>& done)
{
    QEventLoop loop;
    QTimer ticker;
    ticker.setInterval(0);
    QElapsedTimer clock;
    qint64 last = 0;
    double lastCpu = threadCpuMs();
    Blocked blocked;
    const auto tick = [&] {
        const qint64 now = clock.nsecsElapsed();
        const double cpu = threadCpuMs();
        blocked.longestMs = std::max(blocked.longestMs, double(now - last) / 1e6);
        blocked.longestCpuMs = std::max(blocked.longestCpuMs, cpu - lastCpu);
        last = now;
        lastCpu = cpu;
    };
    bool started = false;
    QObject::connect(&ticker, &QTimer::timeout, &loop, [&] {
        tick();
        // The timer may fire before start has run, when done could already hold.
        if (started && done())
            loop.quit();
    });
    blocked.cost = costOf([&] {
        clock.start();
        lastCpu = threadCpuMs();
        ticker.start();
        QTimer::singleShot(0, &loop, [&] {
            start();
            started = true;
        });
        loop.exec();
        ticker.stop();
        drainEvents();
        // Counts the stretch spent in drainEvents, which the stopped timer no longer sees.
        tick();
    });
    return blocked;
}
