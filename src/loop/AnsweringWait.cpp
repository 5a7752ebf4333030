#include "loop/AnsweringWait.h"

#include <QCoreApplication>
#include <QEvent>
#include <QEventLoop>
#include <QSocketNotifier>
#include <QTimer>
#include <algorithm>
#include <climits>

namespace {

// Drops the user's input to every object of the application while it lives: what starts an
// action, not the release of a key or button pressed before. A close of a window goes through.
class InputHold : public QObject {
public:
    InputHold() { QCoreApplication::instance()->installEventFilter(this); }
    ~InputHold() override { QCoreApplication::instance()->removeEventFilter(this); }

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        switch (event->type()) {
        case QEvent::KeyPress:
        case QEvent::ShortcutOverride:
        case QEvent::Shortcut:
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
        case QEvent::Wheel:
        case QEvent::ContextMenu:
        case QEvent::TouchBegin:
        case QEvent::TabletPress:
        case QEvent::Drop:
            return true;
        default:
            return false;
        }
    }
};

} // namespace

platform::Wait waitAnswering(int socket, bool forWrite, std::chrono::steady_clock::time_point deadline)
{
    using platform::Wait;
    if (socket < 0)
        return Wait::Failed;
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
    if (left <= 0)
        return Wait::TimedOut;

    QEventLoop loop;
    Wait outcome = Wait::Stopped; // unless the socket or the time ends the loop
    QSocketNotifier notifier(qintptr(socket), forWrite ? QSocketNotifier::Write : QSocketNotifier::Read);
    QObject::connect(&notifier, &QSocketNotifier::activated, &loop, [&] {
        outcome = Wait::Ready;
        loop.quit();
    });
    QTimer timer;
    timer.setSingleShot(true);
    timer.setTimerType(Qt::PreciseTimer);
    QObject::connect(&timer, &QTimer::timeout, &loop, [&] {
        outcome = Wait::TimedOut;
        loop.quit();
    });
    timer.start(int(std::min<long long>(left, INT_MAX)));
    const InputHold hold;
    loop.exec(); // returns at once when the application already quits
    return outcome;
}
