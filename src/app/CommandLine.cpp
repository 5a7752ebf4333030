/*
 * Answers the arguments that need no window and reads the two that ask for the setup dialog.
 * answerCommandLine() works on the raw arguments before any application object exists and makes a
 * short-lived one only when it has something to print. The help text is put together at that
 * moment, so the paths and the notes on missing files describe the current environment.
 */
#include "app/CommandLine.h"

#include "app/AppSeams.h"
#include "settings/Settings.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStringList>
#include <cstdio>
#include <cstring>

namespace {

const char* const programName = "verolita";

// The example settings file with every key, where the package puts the documentation.
QString exampleSettingsPath()
{
    // Built from the program's own folder, so it needs an application object to exist; cleanPath
    // resolves ".." steps in the joined path.
    return QDir::cleanPath(QCoreApplication::applicationDirPath() + QStringLiteral("/" VEROLITA_DOC_FROM_BIN
                                                                                   "/verolita.ini"));
}

QString helpText()
{
    // The connection log's path further down also comes from the application object, so this may
    // run only after one has been made.
    const QString settings = settingsFilePath();
    QStringList lines{
        QStringLiteral("Használat: %1 [--help | --version | --setup | --setup-if-missing]").arg(programName),
        QString(),
        QStringLiteral("Csak olvasásra mutatja a számlaküldő program NAV Online Számla-beküldéseit"),
        QStringLiteral("és hibanaplóját. Az ablaknak nincs saját kapcsolója; a Qt kapcsolóit"),
        QStringLiteral("(például -platform) elfogadja."),
        QString(),
        QStringLiteral("  --help, -h   ez a leírás"),
        QStringLiteral("  --version    a program változata"),
        QStringLiteral("  --setup      a kapcsolat beállítása párbeszédablakban, utána az ablak"),
        QStringLiteral("  --setup-if-missing"),
        QStringLiteral("               ugyanez, de csak ha még nincs beállítófájl (a menü így indítja)"),
        QString(),
        QStringLiteral("Beállítófájl: %1%2")
            .arg(settings, QFileInfo::exists(settings) ? QString() : QStringLiteral(" (nem létezik)")),
    };
    const QString example = exampleSettingsPath();
    // The example is mentioned only where it is really installed, so the help never points to an
    // absent file.
    if (QFileInfo::exists(example))
        lines << QStringLiteral("Minta az összes kulccsal és az alapértékükkel: %1").arg(example);
    lines << QStringLiteral("Részletek: man %1").arg(programName) << QString()
          << QStringLiteral("Környezeti változók:")
          << QStringLiteral("  VEROLITA_CONFIG  a beállítófájl útja; a fájlnak léteznie kell")
          << QStringLiteral("  XDG_CONFIG_HOME  a beállítások mappája (alapértelmezés: ~/.config)")
          << QStringLiteral("  TMPDIR           a kapcsolatnapló mappája (alapértelmezés: /tmp)")
          << QStringLiteral("  LC_TIME          a dátumok és időpontok formája (LC_ALL felülírja, LANG pótolja)")
          << QStringLiteral("  PGPASSFILE       a jelszófájl (alapértelmezés: ~/.pgpass); a libpq többi PG*")
          << QStringLiteral("                   változója is számít abban, amit a beállítófájl nem ad meg")
          << QString()
          << QStringLiteral("Kapcsolatnapló: %1").arg(programConnectionLog().filePath())
          << QStringLiteral("Kilépési kód: 0 rendes befejezéskor, 1 ha az indulás nem sikerült.");
    return lines.join(u'\n') + u'\n';
}

} // namespace

std::optional<int> answerCommandLine(int argc, char* argv[])
{
    // Starts at 1 to pass over the program's name. The first match decides: "--version --help"
    // prints the version, and arguments that are neither are left alone.
    for (int i = 1; i < argc; ++i) {
        const bool help = std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0;
        const bool version = std::strcmp(argv[i], "--version") == 0;
        if (!help && !version)
            continue;
        // Paths only, no display: the application object of a window is never made.
        const QCoreApplication core(argc, argv);
        const QString answer = version ? QStringLiteral("%1 %2\n").arg(programName, VEROLITA_VERSION) : helpText();
        // Converted to the locale's encoding, since the Hungarian text has accented letters.
        const QByteArray bytes = answer.toLocal8Bit();
        std::fwrite(bytes.constData(), 1, bytes.size(), stdout);
        // The output is buffered, so a failed write, for example to a full disk, may show only at
        // the flush; the exit code then is 1.
        return std::fflush(stdout) == 0 ? 0 : 1;
    }
    // Distinct from 0, which would mean that an answer was printed and the program is to exit.
    return std::nullopt;
}

SetupRequest setupRequest(const QStringList& arguments)
{
    // Whole arguments are compared, so "--setup-if-missing" does not count as "--setup". When both
    // are given, this earlier test wins and the dialog is asked for unconditionally.
    if (arguments.contains(QStringLiteral("--setup")))
        return SetupRequest::Always;
    if (arguments.contains(QStringLiteral("--setup-if-missing")))
        return SetupRequest::IfMissing;
    return SetupRequest::None;
}

QString settingsSourceLine(const QString& settingsFile)
{
    // Whether the file exists is checked when the line is made, not when the settings were loaded.
    if (QFileInfo::exists(settingsFile))
        return QStringLiteral("%1: a beállítások innen: %2").arg(programName, settingsFile);
    return QStringLiteral("%1: nincs beállítófájl; keresett hely: %2")
        .arg(programName, settingsFile);
}
