// The one-line rewriting of a statement: written once, it stays as it is; its placeholders
// number the distinct names; the text form with values takes any of it.
#include "db/SqlText.h"
#include "FuzzCheck.h"

#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string sql(reinterpret_cast<const char*>(data), size);
    const std::string line = sqltext::oneLine(sql);
    FUZZ_CHECK(sqltext::oneLine(line) == line);
    FUZZ_CHECK(sqltext::parameterNames(line).empty());

    const std::vector<std::string> names = sqltext::parameterNames(sql);
    std::vector<std::optional<std::string>> values;
    for (size_t i = 0; i < names.size(); ++i)
        values.push_back(i % 2 ? std::optional<std::string>() : std::to_string(i));
    sqltext::withValues(line, values);
    return 0;
}
