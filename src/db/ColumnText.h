// How the text of a result column becomes a value. Each reader takes any bytes the server
// (or a stranger in its place) may send.
#pragma once

#include <QByteArray>
#include <QDate>
#include <QTime>
#include <string_view>

namespace columntext {

// A signed 32-bit decimal integer, or false.
bool toInt32(std::string_view text, int& out);

// "YYYY-MM-DD", "HH:MM:SS[.fraction]" or both joined by a space; an offset is ignored.
// A part that is absent or invalid is left as an invalid QDate / QTime.
void toDateTime(std::string_view text, QDate& date, QTime& time);

// `infinity`, `-infinity` or a year of five digits or more: no day that the readers can hold.
bool beyondCalendar(std::string_view text);

// `infinity`, `-infinity` or a year of five digits or more: no day that the readers can hold.
bool beyondCalendar(std::string_view text);

// At most `chars` (> 0) characters of the given libpq encoding, never cut inside one.
std::string_view cutToChars(std::string_view text, int chars, int encoding);

// The bytes of a bytea value in the hex or the escape form (NUL-terminated, as libpq gives
// it); false when libpq runs out of memory.
bool decodeBytea(const char* text, QByteArray& out);

} // namespace columntext
