// The program: application object, settings, the main window, the event loop.
#include "AppSeams.h"
#include "AppTitle.h"
#include "Application.h"
#include "Settings.h"
#include "TerminationSignals.h"
#include "Unit1.h"

#include <QIcon>
#include <optional>

int main(int argc, char* argv[])
{
    Application app(argc, argv);
    Q_INIT_RESOURCE(verolita); // the icon lives in a static library
    const QString title = applicationTitle(QCoreApplication::applicationFilePath());
    QApplication::setApplicationName(title);
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/verolita.png")));
    const TerminationSignals quitOnSessionEnd;

    ProgramSeams seams(title);
    app.setErrorBoxes(&seams.boxes());

    std::optional<ConnectionSettings> settings;
    std::optional<TForm1> form;
    try {
        settings = loadSettings(settingsFilePath());
        form.emplace(*settings, seams.seams());
    } catch (const std::exception& e) {
        seams.boxes().showFatal(kindOf(e), messageOf(e));
        return 1;
    }
    form->show();
    QApplication::exec();
    return 0;
}
