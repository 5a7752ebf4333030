// Qt's own texts in Hungarian for a Hungarian user, while the error boxes keep their "OK"
// (Qt's Hungarian texts say "OK" too: this would tell if they stopped).
#include "boxes/ErrorBoxes.h"
#include "words/QtTranslations.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLocale>
#include <QMessageBox>
#include <QTimer>
#include <QTranslator>
#include <gtest/gtest.h>
#include <memory>

// The English locale comes first, while no translator is installed. It gets a null pointer back,
// because Qt's source texts need no translation there.
TEST(QtTranslations, HungarianUsersGetQtsOwnTextsInHungarianAndTheBoxesKeepOk)
{
    EXPECT_EQ(installQtTranslations(QLocale(QLocale::English, QLocale::UnitedKingdom)), nullptr);
    // The test owns the translator. Its destructor takes it out of the application, so the
    // Hungarian texts do not reach the tests that run later.
    const std::unique_ptr<QTranslator> translator(installQtTranslations(QLocale(QLocale::Hungarian, QLocale::Hungary)));
    ASSERT_NE(translator, nullptr) << "qt6-translations-l10n is installed by scripts/install-deps";
    EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "Cancel"), QStringLiteral(u"Mégse"));

    MessageBoxes boxes("Project1", "verolita");
    const std::function<void()> shows[] = {
        [&] { boxes.showError("hiba"); },
        [&] { boxes.showFatal("SqlError", "hiba"); },
    };
    for (const auto& show : shows) {
        QStringList buttons;
        QTimer closer;
        // show() returns only once its box is closed, so a timer running in the box's own event
        // loop has to read the buttons and close it. The list matches only if one button was
        // found.
        QObject::connect(&closer, &QTimer::timeout, [&] {
            if (auto* shown = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                for (const QAbstractButton* button : shown->buttons())
                    buttons << button->text();
                shown->accept();
            }
        });
        closer.start(10);
        show();
        EXPECT_EQ(buttons, QStringList{"OK"});
    }
}
