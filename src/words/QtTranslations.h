// Qt's own texts (the file dialog and its questions, a text box's menu, the buttons of its
// boxes) in Hungarian when the user's language is Hungarian, from Qt's installed translations.
#pragma once

class QLocale;
class QTranslator;

// Installs them into the application; the application owns them. Nothing for another
// language, or when they are not installed (nullptr then).
QTranslator* installQtTranslations(const QLocale& locale);
