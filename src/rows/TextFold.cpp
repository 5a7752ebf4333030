/*
 * Folds text to lower-case base letters in UTF-8, so that a search text and a cell's bytes can be
 * compared byte by byte. The constructor fills lookup tables for the display's encoding: by code
 * point up to two UTF-8 bytes, or else by single byte. fold() takes a QString and append() a
 * cell's raw bytes; in UTF-8 both end in appendUtf8(), which folds longer characters as they come.
 * Both paths must give the same form for a character, or a search would miss it.
 */
#include "rows/TextFold.h"

#include <QList>

namespace {

// One character's folded form: its base letter (for a letter with accents) in lower case.
QString foldChar(char32_t c)
{
    if (c == U'\r' || c == U'\n' || c == 0x1f)
        return QStringLiteral(" "); // 0x1f separates cells in the filter's row text
    QString text = QString::fromUcs4(&c, 1);
    if (c <= 0xffff) {
        const QChar ch{char16_t(c)};
        // U+00C9 decomposes into E and an accent; the first part is kept and becomes "e".
        // Compatibility forms, such as a superscript two, are left whole.
        if (ch.decompositionTag() == QChar::Canonical)
            text = ch.decomposition().left(1);
    }
    return text.toCaseFolded();
}

} // namespace

bool displayIsUtf8()
{
    // Read as UTF-8 the two bytes are the one character U+0150; a single-byte encoding makes two
    // characters of them.
    static const bool utf8 = QString::fromLocal8Bit("\xc5\x90") == QString(QChar(0x150));
    return utf8;
}

TextFold::TextFold() : m_utf8(displayIsUtf8())
{
    for (char32_t c = 0; c < 128; ++c)
        m_ascii[c] = foldChar(c).toLatin1().at(0);
    if (m_utf8) {
        m_twoByte.resize(0x800);
        for (char32_t c = 0x80; c < 0x800; ++c) {
            const QByteArray bytes = foldChar(c).toUtf8();
            Folded& f = m_twoByte[c];
            // The first byte holds the length and the folded bytes follow: U+00C9 is stored as 1,
            // 'e'.
            f[0] = char(qMin<qsizetype>(bytes.size(), 3));
            std::copy_n(bytes.constData(), int(f[0]), f.begin() + 1);
        }
    } else {
        for (int b = 0; b < 256; ++b) {
            const QString text = QString::fromLocal8Bit(QByteArray(1, char(b)));
            QString folded;
            for (const char32_t c : text.toUcs4())
                folded += foldChar(c);
            // toStdString() gives UTF-8, so the folded form is the same in either mode.
            m_byte[size_t(b)] = folded.toStdString();
        }
    }
}

std::string TextFold::fold(const QString& text) const
{
    std::string out;
    if (m_utf8) {
        const QByteArray bytes = text.toUtf8();
        appendUtf8(out, std::string_view(bytes.constData(), size_t(bytes.size())));
    } else {
        for (const char32_t c : text.toUcs4())
            appendChar(out, c);
    }
    return out;
}

void TextFold::appendChar(std::string& out, char32_t c) const
{
    if (!m_utf8) {
        out += foldChar(c).toStdString();
    } else if (c < 0x80) {
        out += m_ascii[c];
    } else {
        // Its UTF-8 bytes, folded as a cell's bytes are.
        char bytes[4];
        size_t n = 0;
        if (c < 0x800) {
            // U+0150 gives 0xc5 here and 0x90 as its last byte.
            bytes[n++] = char(0xc0 | (c >> 6));
        } else if (c < 0x10000) {
            bytes[n++] = char(0xe0 | (c >> 12));
            bytes[n++] = char(0x80 | ((c >> 6) & 0x3f));
        } else {
            bytes[n++] = char(0xf0 | (c >> 18));
            bytes[n++] = char(0x80 | ((c >> 12) & 0x3f));
            bytes[n++] = char(0x80 | ((c >> 6) & 0x3f));
        }
        bytes[n++] = char(0x80 | (c & 0x3f));
        appendUtf8(out, std::string_view(bytes, n));
    }
}

void TextFold::append(std::string& out, std::string_view bytes) const
{
    if (m_utf8) {
        appendUtf8(out, bytes);
        return;
    }
    for (const char b : bytes)
        out += m_byte[static_cast<unsigned char>(b)];
}

// Appends after what `out` holds. `bytes` must not point into `out`, whose buffer may move when it
// grows.
void TextFold::appendUtf8(std::string& out, std::string_view bytes) const
{
    // Writes in place: no folded form is longer than 1.5 times its bytes.
    const size_t start = out.size();
    out.resize(start + bytes.size() * 2);
    char* w = out.data() + start;
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    const auto* end = p + bytes.size();
    while (p < end) {
        const unsigned c = *p;
        if (c < 0x80) {
            *w++ = m_ascii[c];
            ++p;
        } else if ((c & 0xe0) == 0xc0 && p + 1 < end && (p[1] & 0xc0) == 0x80) {
            const Folded& f = m_twoByte[((c & 0x1f) << 6) | (p[1] & 0x3f)];
            for (int i = 1; i <= f[0]; ++i)
                *w++ = f[size_t(i)];
            p += 2;
        } else if ((c & 0xf0) == 0xe0 && p + 2 < end && (p[1] & 0xc0) == 0x80 && (p[2] & 0xc0) == 0x80) {
            // 0xe1 0xba 0x80 gives U+1E80, which folds to "w": three bytes in, one out.
            const char32_t cp = ((c & 0x0f) << 12) | ((p[1] & 0x3f) << 6) | (p[2] & 0x3f);
            const QByteArray f = foldChar(cp).toUtf8();
            const qsizetype n = qMin<qsizetype>(f.size(), 3);
            std::copy_n(f.constData(), n, w);
            w += n;
            p += 3;
        } else {
            *w++ = char(c); // four-byte sequences have no case; broken ones stay as they are
            ++p;
        }
    }
    // Cuts off the room that was not used.
    out.resize(size_t(w - out.data()));
}
