// The program: application object with its title and icon, then one run of the window.
#include "app/Application.h"
#include "app/AppSeams.h"
#include "app/AppTitle.h"
#include "app/CommandLine.h"
#include "app/Program.h"
#include "app/TerminationSignals.h"
#include "settings/Settings.h"
#include "setup/ConnectionDialog.h"
#include "words/QtTranslations.h"

#include <QIcon>
#include <QLocale>

int main(int argc, char* argv[])
{
    if (const auto answered = answerCommandLine(argc, argv))
        return *answered;
    Application app(argc, argv);
    Q_INIT_RESOURCE(verolita); // the icon lives in a static library
    installQtTranslations(QLocale::system());
    const QString title = applicationTitle(QCoreApplication::applicationFilePath());
    QApplication::setApplicationName(title);
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/verolita.png")));
    QGuiApplication::setDesktopFileName(QStringLiteral("verolita")); // the menu entry's icon on Wayland
    const TerminationSignals quitOnSessionEnd;
    const SetupRequest setup = setupRequest(QCoreApplication::arguments());
    if (setup != SetupRequest::None && !offerConnectionSetup(setup == SetupRequest::Always, settingsFilePath()))
        return 0;

    ProgramSeams seams(title);
    app.setErrorBoxes(&seams.boxes());
    return runProgram(seams.seams(), settingsFilePath());
}
