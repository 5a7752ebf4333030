/*
 * Resolves the names of a host list under one shared deadline and rebuilds it as parallel host and
 * hostaddr strings for libpq. Names without an address drop out and leave a line in failures. The
 * address and name pairs collected on the way let withHostNames() put the names back into libpq's
 * messages.
 */
#include "db/HostList.h"

#include "db/DbError.h"

namespace {

// libpq's own splitting: every comma separates, nothing is trimmed.
std::vector<std::string> entries(const std::string& list)
{
    // Starting with one entry, an empty list gives one empty entry and "a,,b" gives three.
    std::vector<std::string> parts(1);
    for (char c : list) {
        if (c == ',')
            parts.emplace_back();
        else
            parts.back() += c;
    }
    return parts;
}

std::string joined(const std::vector<std::string>& parts)
{
    std::string out;
    for (const std::string& part : parts)
        out += (&part == &parts.front() ? "" : ",") + part;
    return out;
}

} // namespace

HostList lookUpHosts(const std::string& hosts, int port, std::chrono::steady_clock::time_point deadline,
                     const platform::HostResolver& resolve, const platform::SocketWait& wait)
{
    HostList list;
    // libpq refuses such a port before it looks anything up.
    if (port < 1 || port > 65535) {
        list.host = hosts;
        return list;
    }
    std::vector<std::string> host;
    std::vector<std::string> hostaddr;
    // Both lists must grow together: libpq pairs host and hostaddr by position and refuses unequal
    // lengths.
    auto asGiven = [&](const std::string& entry) {
        host.push_back(entry);
        hostaddr.emplace_back();
    };
    for (const std::string& entry : entries(hosts)) {
        if (entry.empty() || platform::needsNoLookup(entry)) {
            asGiven(entry);
            continue;
        }
        platform::HostAddresses found;
        switch (platform::lookUpHost(resolve, entry, deadline, found, wait)) {
        case platform::Wait::Stopped:
            throw StopRequested();
        case platform::Wait::TimedOut:
            // host is empty but noneLeft false on this return, so a caller has to look at timedOut
            // first.
            list.failures += connectTimedOut(entry, std::to_string(port)) + "\n";
            list.timedOut = true;
            return list;
        case platform::Wait::Failed: // could not wait for it: libpq looks it up itself
            asGiven(entry);
            continue;
        case platform::Wait::Ready:
            break;
        }
        if (found.addresses.empty())
            list.failures += "could not translate host name \"" + entry + "\" to address: " + found.error + "\n";
        for (const std::string& address : found.addresses) {
            // With two addresses for a, and b kept as given, "a,b" becomes host "a,a,b" and
            // hostaddr "first,second,".
            host.push_back(entry);
            hostaddr.push_back(address);
            list.named.emplace_back(address, entry);
        }
    }
    list.host = joined(host);
    // With nothing looked up, the join could be bare commas; hostaddr stays empty instead.
    if (!list.named.empty())
        list.hostaddr = joined(hostaddr);
    // True only when each name found no address, since an entry kept as given also counts.
    list.noneLeft = host.empty();
    return list;
}

std::string withHostNames(std::string message, const HostList& hosts)
{
    std::size_t from = 0;
    for (const auto& [address, name] : hosts.named) {
        const std::string given = "connection to server at \"" + address + "\", port ";
        const std::size_t at = message.find(given, from);
        if (at == std::string::npos)
            continue;
        const std::string named = "connection to server at \"" + name + "\" (" + address + "), port ";
        message.replace(at, given.size(), named);
        // Searching on behind the replacement lets an address listed under two names get each name
        // in turn.
        from = at + named.size();
    }
    return message;
}

std::string connectTimedOut(const std::string& host, const std::string& port)
{
    return "connection to server at \"" + host + "\", port " + port + " failed: timeout expired";
}
