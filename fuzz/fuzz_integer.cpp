// The integer reader against the standard library's: same verdict, same value.
#include "db/ColumnText.h"
#include "FuzzCheck.h"

#include <charconv>
#include <climits>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    int value = 12345;
    const bool ok = columntext::toInt32(text, value);

    // from_chars takes no '+': drop one in front of a digit.
    std::string_view digits = text;
    if (digits.size() > 1 && digits[0] == '+' && digits[1] >= '0' && digits[1] <= '9')
        digits.remove_prefix(1);
    long long expected = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), expected);
    const bool expectedOk = !digits.empty() && error == std::errc() && end == digits.data() + digits.size()
        && expected >= INT_MIN && expected <= INT_MAX;

    FUZZ_CHECK(ok == expectedOk);
    FUZZ_CHECK(ok ? value == expected : value == 12345);
    return 0;
}
