#include "app/Program.h"

#include "app/AppSeams.h"
#include "app/CommandLine.h"
#include "app/Unit1.h"
#include "settings/Settings.h"
#include "settings/ViewSettings.h"

#include <QApplication>
#include <cstdio>
#include <optional>

int runProgram(AppSeams& seams, const QString& settingsFile)
{
    std::optional<TForm1> form;
    try {
        const SettingsFile file(settingsFile);
        const ConnectionSettings connection = loadSettings(file);
        const ViewSettings view = loadViewSettings(file);
        file.warnOfUnknownKeys();
        form.emplace(connection, seams, view);
    } catch (const StopRequested&) {
        return 0; // asked to stop before there was a window: no box
    } catch (const std::exception& e) {
        // For whoever set the program up: which settings the failed start used.
        std::fprintf(stderr, "%s\n", qPrintable(settingsSourceLine(settingsFile)));
        seams.boxes.showFatal(kindOf(e), messageOf(e));
        return 1;
    }
    form->show();
    QApplication::exec();
    return 0;
}
