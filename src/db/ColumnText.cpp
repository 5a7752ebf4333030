/*
 * Parses the text form of integers, dates, times and bytea values, and shortens text to a number
 * of characters. Malformed input is reported through a false result or an invalid QDate or QTime,
 * not an exception. The date and time readers share one digit parser, whose -1 marks a part that
 * is missing or not numeric.
 */
#include "db/ColumnText.h"

#include <libpq-fe.h>

#include <algorithm>
#include <climits>
#include <memory>

namespace columntext {
namespace {

int digits(std::string_view s, size_t pos, size_t count)
{
    if (pos + count > s.size())
        return -1;
    int v = 0;
    for (size_t i = pos; i < pos + count; ++i) {
        if (s[i] < '0' || s[i] > '9')
            return -1;
        v = v * 10 + (s[i] - '0');
    }
    return v;
}

// "HH:MM:SS[.fraction]" at the start of `s`; milliseconds from the first three digits.
QTime readTime(std::string_view s)
{
    int h = digits(s, 0, 2), m = digits(s, 3, 2), sec = digits(s, 6, 2);
    // Three non-negative results prove that there are at least 8 characters, so s[2] and s[5] are
    // in range.
    if (h < 0 || m < 0 || sec < 0 || s[2] != ':' || s[5] != ':')
        return {};
    int ms = 0;
    if (s.size() > 8 && s[8] == '.') {
        int scale = 100;
        // ".25" gives 2 * 100 + 5 * 10 = 250 ms; digits after the third are dropped, not rounded.
        for (size_t i = 9; i < s.size() && i < 12 && s[i] >= '0' && s[i] <= '9'; ++i, scale /= 10)
            ms += (s[i] - '0') * scale;
    }
    return QTime(h, m, sec, ms); // 24:00:00 and the like stay invalid
}

} // namespace

bool toInt32(std::string_view text, int& out)
{
    if (text.empty())
        return false;
    size_t i = 0;
    bool negative = text[0] == '-';
    if (negative || text[0] == '+')
        ++i;
    if (i == text.size())
        return false;
    long long v = 0;
    for (; i < text.size(); ++i) {
        if (text[i] < '0' || text[i] > '9')
            return false;
        v = v * 10 + (text[i] - '0');
        // Stopping here keeps v from overflowing however many digits follow. 2147483648 itself
        // passes, because it is valid after a minus sign; the range check below refuses it without
        // one.
        if (v > 2147483648LL)
            return false;
    }
    v = negative ? -v : v;
    if (v < INT_MIN || v > INT_MAX)
        return false;
    out = int(v);
    return true;
}

void toDateTime(std::string_view text, QDate& date, QTime& time)
{
    date = QDate();
    time = QTime();
    if (text.size() >= 10 && text[4] == '-' && text[7] == '-') {
        int y = digits(text, 0, 4), mo = digits(text, 5, 2), d = digits(text, 8, 2);
        const bool beforeChrist = text.size() >= 3 && text.substr(text.size() - 3) == " BC";
        if (y >= 0 && mo >= 0 && d >= 0)
            date = QDate(beforeChrist ? -y : y, mo, d); // QDate has no year 0: 1 BC is -1
        text.remove_prefix(10);
        if (text.empty() || text[0] != ' ')
            return; // a date alone: no time of day
        text.remove_prefix(1);
    }
    // For a date followed only by " BC" the rest is "BC", which gives an invalid time.
    time = readTime(text);
}

bool beyondCalendar(std::string_view text)
{
    if (text == "infinity" || text == "-infinity")
        return true;
    size_t yearDigits = 0;
    while (yearDigits < text.size() && text[yearDigits] >= '0' && text[yearDigits] <= '9')
        ++yearDigits;
    return yearDigits > 4 && yearDigits < text.size() && text[yearDigits] == '-';
}

std::string_view cutToChars(std::string_view text, int chars, int encoding)
{
    if (text.size() <= size_t(chars))
        return text; // no character is shorter than a byte
    static const int utf8 = pg_char_to_encoding("UTF8");
    size_t pos = 0;
    if (encoding == utf8) {
        // The server sends valid UTF-8, so every byte that is not a continuation byte starts a character.
        for (int n = 0; pos < text.size(); ++pos) {
            // The start of character number chars + 1 ends the scan. With chars = 2, the bytes 61
            // C3 A9 62 stop at 62 and keep three bytes.
            if ((static_cast<unsigned char>(text[pos]) & 0xC0) != 0x80 && n++ == chars)
                break;
        }
        return text.substr(0, pos);
    }
    // At least one byte per step guarantees progress; a length that runs past the end is trimmed
    // below.
    for (int n = 0; n < chars && pos < text.size(); ++n)
        pos += std::max(1, PQmblen(text.data() + pos, encoding));
    return text.substr(0, std::min(pos, text.size()));
}

bool decodeBytea(const char* text, QByteArray& out)
{
    // libpq decodes both the hex and the escape form.
    size_t length = 0;
    std::unique_ptr<unsigned char, decltype(&PQfreemem)> bytes(
        PQunescapeBytea(reinterpret_cast<const unsigned char*>(text), &length), &PQfreemem);
    if (!bytes)
        return false;
    // Copies with the explicit length, so zero bytes inside the value survive.
    out = QByteArray(reinterpret_cast<const char*>(bytes.get()), qsizetype(length));
    return true;
}

} // namespace columntext
