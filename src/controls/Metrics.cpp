/*
 * Scales lengths by the primary screen's vertical dpi and builds fonts on a family name chosen
 * once. tahoma() takes its pixel size from scaled(), so text and the lengths around it grow
 * together.
 */
#include "controls/Metrics.h"

#include <QFontDatabase>
#include <QGuiApplication>
#include <QScreen>
#include <QtMath>

namespace {

// Debian's fonts-wine ships a font with Tahoma's metrics under Tahoma's name.
const char* const tahomaFallbackFile = "/usr/share/wine/fonts/tahoma.ttf";

QString tahomaFamily()
{
    // The first call does the search and later ones reuse its result: an installed family first,
    // then the one loaded from the file, then the system's.
    static const QString family = [] {
        const QString wanted = QStringLiteral("Tahoma");
        if (QFontDatabase::families().contains(wanted, Qt::CaseInsensitive))
            return wanted;
        const int id = QFontDatabase::addApplicationFont(QString::fromLatin1(tahomaFallbackFile));
        const QStringList loaded = id < 0 ? QStringList() : QFontDatabase::applicationFontFamilies(id);
        if (!loaded.isEmpty())
            return loaded.first();
        return QFontDatabase::systemFont(QFontDatabase::GeneralFont).family();
    }();
    return family;
}

double scale()
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? screen->logicalDotsPerInchY() / 96.0 : 1.0;
}

} // namespace

namespace metrics {

int scaled(int pixels96)
{
    // At 120 dpi the factor is 1.25, so 11 gives 13.75 and rounds to 14.
    return qRound(pixels96 * scale());
}

QFont tahoma(int pixelHeight96)
{
    QFont font(tahomaFamily());
    font.setPixelSize(scaled(pixelHeight96));
    font.setWeight(QFont::Normal);
    font.setStyle(QFont::StyleNormal);
    return font;
}

} // namespace metrics
