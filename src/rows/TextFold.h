// Case- and accent-insensitive forms of text, so that "orszent" finds "Őrszentmiklósi".
#pragma once

#include <QString>
#include <array>
#include <string>
#include <string_view>
#include <vector>

// Whether the display reads cells' bytes as UTF-8 (always so on Linux).
bool displayIsUtf8();

class TextFold {
public:
    // Cells arrive as bytes in the display's 8-bit encoding, as the lists read them.
    TextFold();

    // Appends the folded form of `bytes` as UTF-8: letters lower case and without their
    // accents, line breaks as blanks (a cell shows them so).
    void append(std::string& out, std::string_view bytes) const;
    // The folded form of what the user typed.
    std::string fold(const QString& text) const;
    // Appends the folded form of one character as UTF-8, as fold() folds it.
    void appendChar(std::string& out, char32_t c) const;

private:
    using Folded = std::array<char, 4>; // [0] the length, then up to three UTF-8 bytes

    void appendUtf8(std::string& out, std::string_view bytes) const;

    bool m_utf8;
    std::array<char, 128> m_ascii{};
    std::vector<Folded> m_twoByte;          // UTF-8: the code points U+0080 to U+07FF
    std::array<std::string, 256> m_byte;    // a single-byte encoding: each byte
};
