// The bytea decoder: any text decodes or is refused without harm, and both forms the server
// writes decode back to the bytes written.
#include "db/ColumnText.h"
#include "FuzzCheck.h"

#include <cstdint>
#include <string>

namespace {

QByteArray decoded(const std::string& text)
{
    QByteArray out;
    FUZZ_CHECK(columntext::decodeBytea(text.c_str(), out));
    return out;
}

std::string hexForm(const QByteArray& bytes) { return "\\x" + bytes.toHex().toStdString(); }

// Printable ASCII as it is, a backslash doubled, everything else as three octal digits.
std::string escapeForm(const QByteArray& bytes)
{
    std::string out;
    for (unsigned char c : bytes) {
        if (c == '\\') {
            out += "\\\\";
        } else if (c >= 0x20 && c < 0x7f) {
            out += char(c);
        } else {
            const char octal[] = {'\\', char('0' + (c >> 6)), char('0' + ((c >> 3) & 7)), char('0' + (c & 7)), 0};
            out += octal;
        }
    }
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    decoded(bytes.constData()); // as libpq reads it: up to the first NUL

    FUZZ_CHECK(decoded(hexForm(bytes)) == bytes);
    FUZZ_CHECK(decoded(escapeForm(bytes)) == bytes);
    return 0;
}
