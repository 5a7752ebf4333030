#include "app/Application.h"

#include "boxes/ErrorBoxes.h"

Application::Application(int& argc, char** argv) : QApplication(argc, argv) {}

bool Application::notify(QObject* receiver, QEvent* event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        // Only a fault reaches this: every handler of ours has its own edge.
        if (m_boxes)
            reportErrors(*m_boxes, [] { throw; });
        return false;
    }
}
