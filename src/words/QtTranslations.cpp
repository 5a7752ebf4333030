/*
 * Loads Qt's own qtbase texts for a Hungarian user and installs them in the running application,
 * so the application object must exist before the call.
 */
#include "words/QtTranslations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

QTranslator* installQtTranslations(const QLocale& locale)
{
    // The language of the user's messages (LANGUAGE, LC_MESSAGES, LANG), not of the numbers.
    if (QLocale(locale.uiLanguages().value(0)).language() != QLocale::Hungarian)
        return nullptr;
    auto* translator = new QTranslator(QCoreApplication::instance());
    if (!translator->load(locale, QStringLiteral("qtbase"), QStringLiteral("_"),
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath))
        || !QCoreApplication::installTranslator(translator)) {
        // A translator that is not installed would otherwise stay under the application until
        // exit.
        delete translator;
        return nullptr;
    }
    return translator;
}
