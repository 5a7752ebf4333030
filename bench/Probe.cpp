// Built into the program's own main for the whole-process figures: notes the moment the window
// shows both lists loaded, then closes it as a window manager's close button does, noting that
// moment too. The benchmark times the rest to the process's end. For the peer table it also
// notes the load timer's actual wait (a coarse timer fires up to 5% off its second), the moment
// the submissions list has painted its rows, and the window's size.
#include "app/Unit1.h"
#include "ProbeNotes.h"

#include <QApplication>
#include <QEvent>
#include <QTimer>

#include <cstdlib>

namespace {

// Watches every event of the application until the list has painted its rows.
class Moments : public QObject {
public:
    using QObject::QObject;

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Show && !m_form) {
            // The window's show starts the load timer.
            m_form = qobject_cast<TForm1*>(watched);
            if (m_form)
                noteMoment("waiting");
        } else if (event->type() == QEvent::Timer && m_form && watched == &m_form->Timer1 && !m_waited) {
            m_waited = true;
            noteMoment("waited");
        } else if (event->type() == QEvent::Paint && m_form && watched == m_form->DBGrid1.viewport()
                   && m_form->ZQuery1.Active()) {
            // Noted once the paint is done.
            qApp->removeEventFilter(this);
            QMetaObject::invokeMethod(this, [] { noteMoment("shown"); }, Qt::QueuedConnection);
        }
        return false;
    }

private:
    TForm1* m_form = nullptr;
    bool m_waited = false;
};

void watchForLoadedWindow()
{
    std::atexit(notePeakMemory);
    qApp->installEventFilter(new Moments(qApp));
    auto* poll = new QTimer(qApp);
    poll->setTimerType(Qt::PreciseTimer);
    poll->setInterval(1);
    QObject::connect(poll, &QTimer::timeout, poll, [poll] {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            auto* form = qobject_cast<TForm1*>(widget);
            if (!form || !form->isVisible() || !form->ZQuery1.Active() || !form->ZQuery3.Active())
                continue;
            poll->stop();
            noteMoment("loaded");
            note("width", form->width());
            note("height", form->height());
            QTimer::singleShot(100, form, [form] {
                noteMoment("closing");
                form->close();
            });
            return;
        }
    });
    poll->start();
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(watchForLoadedWindow)
