// The host names of a connection, looked up by the program itself: libpq's own lookup blocks,
// so a resolver that does not answer would hold the program beyond every deadline and signal.
#pragma once

#include "platform/HostLookup.h"

#include <chrono>
#include <string>
#include <utility>
#include <vector>

// libpq's comma-separated host lists, ready for its connection string.
struct HostList {
    std::string host;     // "host": each name once for each of its addresses
    std::string hostaddr; // "hostaddr": those addresses, empty where libpq goes by the host
    std::vector<std::pair<std::string, std::string>> named; // each address given, with its name
    std::string failures;  // libpq's words for each name that found no address, a line each
    bool timedOut = false; // the deadline passed during a lookup; `failures` says so last
    bool noneLeft = false; // no host is left to connect to
};

// Looks up each name in `hosts`; the folders of Unix-domain sockets, numeric addresses and an
// empty entry stay for libpq. Raises StopRequested when the program is asked to stop meanwhile.
HostList lookUpHosts(const std::string& hosts, int port, std::chrono::steady_clock::time_point deadline,
                     const platform::HostResolver& resolve, const platform::SocketWait& wait = platform::waitSocket);

// libpq names a host by the address that it was given; this names it as libpq does when it
// looks the name up itself: "connection to server at "name" (address), port ...".
std::string withHostNames(std::string message, const HostList& hosts);

// libpq's words when a connect to `host` runs out of time.
std::string connectTimedOut(const std::string& host, const std::string& port);
