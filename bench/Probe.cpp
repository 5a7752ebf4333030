// Built into the program's own main for the start-up, close and memory figures: notes the
// moment the window shows both lists loaded, then closes it as a window manager's close
// button does, noting that moment too. The benchmark times the rest to the process's end.
#include "app/Unit1.h"
#include "ProbeNotes.h"

#include <QApplication>
#include <QTimer>

#include <cstdlib>

namespace {

void watchForLoadedWindow()
{
    std::atexit(notePeakMemory);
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
