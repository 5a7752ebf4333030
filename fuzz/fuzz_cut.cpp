// The cut of a string field to its Size: a prefix, never inside a character of valid UTF-8,
// never past the end of any text.
#include "db/ColumnText.h"
#include "FuzzCheck.h"

#include <QString>
#include <fuzzer/FuzzedDataProvider.h>
#include <libpq-fe.h>

#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    FuzzedDataProvider input(data, size);
    static const int utf8 = pg_char_to_encoding("UTF8");
    const int chars = input.ConsumeIntegralInRange(1, 64);
    const int encoding = input.PickValueInArray({utf8, pg_char_to_encoding("SQL_ASCII"), pg_char_to_encoding("LATIN2")});
    const std::string text = input.ConsumeRemainingBytesAsString();
    // A copy of exactly its size, so that a read past the end is caught.
    const std::unique_ptr<char[]> exact(new char[text.size()]);
    std::copy(text.begin(), text.end(), exact.get());

    const std::string_view cut = columntext::cutToChars(std::string_view(exact.get(), text.size()), chars, encoding);
    FUZZ_CHECK(cut.data() == exact.get() && cut.size() <= text.size());
    if (encoding != utf8) {
        FUZZ_CHECK(cut.size() == std::min(text.size(), size_t(chars))); // one byte a character
        return 0;
    }
    const QString whole = QString::fromStdString(text);
    if (whole.toStdString() != text)
        return 0; // not valid UTF-8: only the bounds above hold
    const QString kept = QString::fromUtf8(cut.data(), qsizetype(cut.size()));
    FUZZ_CHECK(kept.toStdString() == std::string(cut)); // no character cut in two
    FUZZ_CHECK(kept.toUcs4().size() == std::min(whole.toUcs4().size(), qsizetype(chars)));
    return 0;
}
