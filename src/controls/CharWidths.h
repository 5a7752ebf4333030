// The advances of a font's characters, each looked up once, for telling how many characters
// of a text fill a width without laying the text out.
#pragma once

#include <QFont>
#include <QFontMetricsF>
#include <QStringView>
#include <vector>

class CharWidths {
public:
    void setFont(const QFont& font);
    // How many characters from the start of `text` reach `width` when set side by side;
    // all of them when they fall short.
    qsizetype charsToFill(QStringView text, double width);

private:
    QFontMetricsF m_metrics{QFont()};
    std::vector<double> m_latin; // U+0000 to U+017F, the letters of Hungarian among them; < 0 until asked
};
