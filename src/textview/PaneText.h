// The text of a pane, kept once: UTF-8 bytes (often the query's own) or a QString.
// Positions are units of that text: bytes, or UTF-16 code units.
#pragma once

#include <QByteArray>
#include <QString>
#include <vector>

class PaneText {
public:
    PaneText() = default;
    // `bytes` may be a raw-data array over memory that must outlive this text.
    static PaneText fromUtf8(const QByteArray& bytes);
    static PaneText fromString(const QString& text);

    qsizetype size() const { return m_size; }
    bool isEmpty() const { return m_size == 0; }
    char16_t unitAt(qsizetype i) const { return m_bytes ? char16_t(uchar(m_bytes[i])) : m_chars[i]; }

    // The first of [from, to) that is `ascii`, or `to`.
    qsizetype find(char ascii, qsizetype from, qsizetype to) const;
    // The nearest position at or before `i` that does not split a character.
    qsizetype boundaryAtOrBefore(qsizetype i) const;
    // Where the character at boundary `i` ends; `units`: its length in UTF-16 units, as decoded.
    qsizetype characterEnd(qsizetype i, int& units) const;
    // The UTF-16 units that [from, to) decodes to, both boundaries.
    qsizetype utf16Length(qsizetype from, qsizetype to) const;

    // A hash of the whole text, telling one text from another.
    size_t digest() const;

    // The characters of [from, to), both boundaries. Invalid UTF-8 gives U+FFFD per byte, as
    // QString::fromUtf8 does. `offsets`, when given, receives for each UTF-16 index of the result
    // its unit offset from `from`, and one more entry for the end.
    QString decode(qsizetype from, qsizetype to, std::vector<int>* offsets = nullptr) const;

private:
    QByteArray m_owner; // keeps the bytes or the string alive
    QString m_string;
    const char* m_bytes = nullptr;
    const char16_t* m_chars = nullptr;
    qsizetype m_size = 0;
};
