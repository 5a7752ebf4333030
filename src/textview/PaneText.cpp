/*
 * Holds a pane's text as it came, either UTF-8 bytes or UTF-16 units, and gives both the same
 * interface; a non-null m_bytes selects the first. Positions count the stored units, so they are
 * bytes in one form and UTF-16 units in the other. In UTF-8 a byte that starts no valid sequence
 * is a character of its own, and characterEnd, utf16Length and decode share sequenceLength so that
 * their counts agree.
 */
#include "textview/PaneText.h"

#include <QHashFunctions>
#include <QStringDecoder>
#include <cstring>

namespace {

bool continuation(uchar b) { return (b & 0xC0) == 0x80; }

// The length of the valid UTF-8 sequence at `p`, or 0: no overlong forms, no surrogates,
// nothing above U+10FFFF.
int sequenceLength(const uchar* p, qsizetype left)
{
    const uchar b = p[0];
    if (b < 0x80)
        return 1;
    int length = 0;
    // The second byte is what rules out the bad forms: after E0 it starts at A0, as less would fit
    // in two bytes, and after ED it stops at 9F, as ED A0 80 would be the surrogate U+D800. F0 and
    // F4 are bounded likewise.
    uchar low = 0x80, high = 0xBF; // the range of the second byte
    if (b >= 0xC2 && b <= 0xDF) {
        length = 2;
    } else if (b >= 0xE0 && b <= 0xEF) {
        length = 3;
        if (b == 0xE0)
            low = 0xA0;
        else if (b == 0xED)
            high = 0x9F;
    } else if (b >= 0xF0 && b <= 0xF4) {
        length = 4;
        if (b == 0xF0)
            low = 0x90;
        else if (b == 0xF4)
            high = 0x8F;
    } else {
        // Continuation bytes, C0 and C1, which could just spell ASCII the long way, and F5 upwards
        // end here.
        return 0;
    }
    // The length is compared first, so that p[1] is not read past the end.
    if (left < length || p[1] < low || p[1] > high)
        return 0;
    for (int k = 2; k < length; ++k) {
        if (!continuation(p[k]))
            return 0;
    }
    return length;
}

} // namespace

PaneText PaneText::fromUtf8(const QByteArray& bytes)
{
    PaneText text;
    // m_bytes points into m_owner, which therefore has to stay with it.
    text.m_owner = bytes;
    text.m_bytes = text.m_owner.constData();
    text.m_size = text.m_owner.size();
    // A byte-order mark at the start is no part of the text, as for QString::fromUtf8.
    if (text.m_size >= 3 && std::memcmp(text.m_bytes, "\xEF\xBB\xBF", 3) == 0) {
        text.m_bytes += 3;
        text.m_size -= 3;
    }
    return text;
}

PaneText PaneText::fromString(const QString& string)
{
    PaneText text;
    text.m_string = string;
    text.m_chars = reinterpret_cast<const char16_t*>(text.m_string.constData());
    text.m_size = text.m_string.size();
    return text;
}

// Returns `to` when there is no hit. Searching bytes is enough for ASCII, since UTF-8 uses no byte
// below 0x80 inside a longer sequence.
qsizetype PaneText::find(char ascii, qsizetype from, qsizetype to) const
{
    if (from >= to)
        return to;
    if (m_bytes) {
        const void* hit = std::memchr(m_bytes + from, ascii, size_t(to - from));
        return hit ? static_cast<const char*>(hit) - m_bytes : to;
    }
    const qsizetype hit = QStringView(m_chars + from, to - from).indexOf(QLatin1Char(ascii));
    return hit < 0 ? to : from + hit;
}

qsizetype PaneText::boundaryAtOrBefore(qsizetype i) const
{
    if (i <= 0 || i >= m_size)
        return qBound<qsizetype>(0, i, m_size);
    if (!m_bytes)
        return QChar::isLowSurrogate(m_chars[i]) && QChar::isHighSurrogate(m_chars[i - 1]) ? i - 1 : i;
    const auto* p = reinterpret_cast<const uchar*>(m_bytes);
    if (!continuation(p[i]))
        return i;
    // Only a lead byte can start the sequence that covers `i`, and at most three back.
    for (qsizetype k = 1; k <= 3 && k <= i; ++k) {
        // The sequence must be long enough to cover `i`. In E2 82 AC with i = 2, the lead is two
        // back and its length 3 exceeds 2, so the result is 0; a stray byte after a finished
        // sequence stays its own boundary.
        if (!continuation(p[i - k]))
            return sequenceLength(p + i - k, m_size - (i - k)) > k ? i - k : i;
    }
    return i;
}

// `i` must lie before the end of the text. A four-byte sequence makes two UTF-16 units, a
// malformed byte one.
qsizetype PaneText::characterEnd(qsizetype i, int& units) const
{
    if (!m_bytes) {
        units = QChar::isHighSurrogate(m_chars[i]) && i + 1 < m_size && QChar::isLowSurrogate(m_chars[i + 1]) ? 2 : 1;
        return i + units;
    }
    const int length = sequenceLength(reinterpret_cast<const uchar*>(m_bytes) + i, m_size - i);
    units = length == 4 ? 2 : 1;
    return i + qMax(1, length);
}

qsizetype PaneText::utf16Length(qsizetype from, qsizetype to) const
{
    if (!m_bytes)
        return to - from;
    qsizetype length = 0;
    for (qsizetype i = from; i < to;) {
        int units = 1;
        // ASCII skips the full check, which would give the same step.
        i = uchar(m_bytes[i]) < 0x80 ? i + 1 : characterEnd(i, units);
        length += units;
    }
    return length;
}

// With `offsets`, each UTF-16 unit gets the distance of its character from `from`, and one more
// entry marks the end: "a€b" in UTF-8 gives 0, 1, 4, 5.
QString PaneText::decode(qsizetype from, qsizetype to, std::vector<int>* offsets) const
{
    if (offsets)
        offsets->clear();
    if (from >= to) {
        if (offsets)
            offsets->push_back(0);
        return {};
    }
    if (!m_bytes) {
        if (offsets) {
            offsets->resize(size_t(to - from + 1));
            for (size_t k = 0; k < offsets->size(); ++k)
                (*offsets)[k] = int(k);
        }
        return QString(reinterpret_cast<const QChar*>(m_chars + from), to - from);
    }
    if (!offsets) {
        // Qt's own decoder gives the same characters, faster; a mark at `from` is a character here.
        QStringDecoder utf8(QStringConverter::Utf8,
                            QStringConverter::Flag::Stateless | QStringConverter::Flag::ConvertInitialBom);
        return utf8(QByteArrayView(m_bytes + from, to - from));
    }
    // Never more UTF-16 units than bytes.
    QString out(to - from, Qt::Uninitialized);
    char16_t* dst = reinterpret_cast<char16_t*>(out.data());
    char16_t* const start = dst;
    const auto* p = reinterpret_cast<const uchar*>(m_bytes);
    offsets->reserve(size_t(to - from + 1));
    for (qsizetype i = from; i < to;) {
        // Bytes from `to` on are not looked at, so a sequence cut off there becomes replacement
        // characters, one for each byte.
        const int length = sequenceLength(p + i, to - i);
        char32_t c = 0;
        switch (length) {
        case 1: c = p[i]; break;
        case 2: c = char32_t(p[i] & 0x1F) << 6 | (p[i + 1] & 0x3F); break;
        // For E2 82 AC this adds up 0x2000, 0x80 and 0x2C, which is U+20AC.
        case 3: c = char32_t(p[i] & 0x0F) << 12 | char32_t(p[i + 1] & 0x3F) << 6 | (p[i + 2] & 0x3F); break;
        case 4:
            c = char32_t(p[i] & 0x07) << 18 | char32_t(p[i + 1] & 0x3F) << 12 | char32_t(p[i + 2] & 0x3F) << 6
                | (p[i + 3] & 0x3F);
            break;
        default: c = QChar::ReplacementCharacter; break;
        }
        const int units = c > 0xFFFF ? 2 : 1;
        // Both halves of a surrogate pair point to the same first byte.
        for (int u = 0; u < units; ++u)
            offsets->push_back(int(i - from));
        if (units == 2) {
            *dst++ = QChar::highSurrogate(c);
            *dst++ = QChar::lowSurrogate(c);
        } else {
            *dst++ = char16_t(c);
        }
        i += qMax(1, length);
    }
    offsets->push_back(int(to - from));
    // The string was sized for one unit per byte, so the unused tail is cut off.
    out.truncate(dst - start);
    return out;
}

// Hashes the stored units, so the same text held in the two forms need not give the same value.
size_t PaneText::digest() const
{
    return m_bytes ? qHash(QByteArrayView(m_bytes, m_size)) : qHash(QStringView(m_chars, m_size));
}
