/*
 * Runs the window once and turns the outcome into an exit code.
 */
#include "Program.h"

#include "AppSeams.h"
#include "Settings.h"
#include "Unit1.h"
#include "ViewSettings.h"

#include <QApplication>
#include <optional>

int runProgram(AppSeams& seams, const QString& settingsFile)
{
    // An optional lets the form be built inside the try and still outlive it for the event loop.
    std::optional<TForm1> form;
    try {
        form.emplace(loadSettings(settingsFile), seams, loadViewSettings(settingsFile));
    } catch (const std::exception& e) {
        seams.boxes.showFatal(kindOf(e), messageOf(e));
        return 1;
    }
    form->show();
    QApplication::exec();
    return 0;
}
