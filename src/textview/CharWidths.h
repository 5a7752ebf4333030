// The advances of a font's characters, each looked up once, for telling how many characters
// of a text fill a width without laying the text out.
#pragma once

#include <QFont>
#include <QFontMetricsF>
#include <QStringView>
#include <unordered_map>
#include <vector>

class CharWidths {
public:
    void setFont(const QFont& font);
    // How many characters from the start of `text` reach `width` when set side by side;
    // all of them when they fall short.
    qsizetype charsToFill(QStringView text, double width);
    // How much closer kerning sets `right` after `left` than their advances; 0 for a surrogate
    // or a control character.
    double kerning(QChar left, QChar right);

private:
    QFontMetricsF m_metrics{QFont()};
    std::vector<double> m_latin; // U+0000 to U+017F, the letters of Hungarian among them; < 0 until asked
    std::unordered_map<quint32, double> m_kerning; // by the pair's code units, left one high
};
