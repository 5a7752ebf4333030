// Host names looked up as libpq would, on a thread of their own so that a wait can end them.
#pragma once

#include "platform/Waits.h"

#include <chrono>
#include <functional>
#include <string>
#include <vector>

namespace platform {

// The numeric addresses of a host name for a TCP connection, in the resolver's order, or the
// resolver's own words for why there are none.
struct HostAddresses {
    std::vector<std::string> addresses;
    std::string error;
};
// Looks a name up as libpq does, blocking for as long as the resolver takes.
HostAddresses resolveHost(const std::string& name);
using HostResolver = std::function<HostAddresses(const std::string& name)>;
// Runs `resolve` on a thread of its own and waits for it with `wait` (on Unix; Windows waits
// as waitSocket does) until the deadline or a stop request. A lookup given up on finishes by
// itself. Ready: `found` holds its answer.
Wait lookUpHost(const HostResolver& resolve, const std::string& name,
                std::chrono::steady_clock::time_point deadline, HostAddresses& found,
                const SocketWait& wait = waitSocket);
// Whether libpq takes `host` as it stands, without asking a resolver: a numeric address or
// the folder of a Unix-domain socket.
bool needsNoLookup(const std::string& host);

} // namespace platform
