/*
 * Measures text by adding up single advances, kept in a flat table for low code units, and keeps
 * pair kerning in a hash map. setFont must run before charsToFill, as it sizes the table that is
 * indexed there, and it drops what the previous font left in both.
 */
#include "textview/CharWidths.h"

namespace {

const char16_t tableEnd = 0x180;

} // namespace

void CharWidths::setFont(const QFont& font)
{
    m_metrics = QFontMetricsF(font);
    // Minus one marks an advance not yet looked up; zero could be a real one.
    m_latin.assign(tableEnd, -1);
    m_kerning.clear();
}

// The character that crosses the width is counted: with advances of 4 and a width of 10, the sum
// goes 4, 8, 12 and the result is 3.
qsizetype CharWidths::charsToFill(QStringView text, double width)
{
    double x = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (x >= width)
            return i;
        const char16_t c = text[i].unicode();
        // A tab or another control character counts as nothing: it only lengthens what is laid out.
        if (c < u' ')
            continue;
        if (c >= tableEnd) {
            x += m_metrics.horizontalAdvance(text[i]);
            continue;
        }
        double& advance = m_latin[c];
        if (advance < 0)
            advance = m_metrics.horizontalAdvance(text[i]);
        x += advance;
    }
    return text.size();
}

double CharWidths::kerning(QChar left, QChar right)
{
    if (left.isSurrogate() || right.isSurrogate() || left.unicode() < u' ' || right.unicode() < u' ')
        return 0;
    const auto [pair, added] = m_kerning.try_emplace(quint32(left.unicode()) << 16 | right.unicode(), 0.0);
    if (added) {
        const QChar both[] = {left, right};
        pair->second = m_metrics.horizontalAdvance(QString(both, 2)) - m_metrics.horizontalAdvance(left)
            - m_metrics.horizontalAdvance(right);
    }
    return pair->second;
}
