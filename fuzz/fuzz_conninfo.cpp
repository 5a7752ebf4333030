// The connection string against libpq's own parser: every key written parses back to exactly
// the value written, whatever bytes other than NUL it holds, and no other key is set. The
// host list and the addresses looked up for it are fuzzed as the program writes them.
#include "db/TZConnection.h"
#include "FuzzCheck.h"

#include <fuzzer/FuzzedDataProvider.h>
#include <libpq-fe.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

namespace {

std::string noNul(FuzzedDataProvider& input)
{
    std::string s = input.ConsumeRandomLengthString(64);
    s.erase(std::remove(s.begin(), s.end(), '\0'), s.end());
    return s;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    FuzzedDataProvider input(data, size);
    TZConnection connection;
    HostList hosts;
    hosts.host = noNul(input);
    hosts.hostaddr = noNul(input);
    connection.Port = input.ConsumeIntegral<int>();
    connection.Database = noNul(input);
    connection.User = noNul(input);
    connection.Password = noNul(input);

    const auto written = connection.connectionParameters(hosts);
    char* error = nullptr;
    std::unique_ptr<PQconninfoOption, decltype(&PQconninfoFree)> options(
        PQconninfoParse(TZConnection::conninfo(written).c_str(), &error), &PQconninfoFree);
    if (!options)
        std::fprintf(stderr, "refused: %s\n", error ? error : "out of memory");
    FUZZ_CHECK(options);

    for (const PQconninfoOption* o = options.get(); o->keyword; ++o) {
        auto it = std::find_if(written.begin(), written.end(), [&](const auto& kv) { return kv.first == o->keyword; });
        if (it == written.end()) {
            FUZZ_CHECK(o->val == nullptr);
        } else {
            FUZZ_CHECK(o->val != nullptr && it->second == o->val);
        }
    }
    return 0;
}
