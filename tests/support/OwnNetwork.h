// A network of the test binary's own, in which packets can be dropped as on a dead link.
#pragma once

#include <string>

// Moves the process into a network namespace of its own, with only the loopback interface,
// up. Call first in main, before any thread or socket exists; needs root.
void enterOwnNetwork();
// Empty when the process is in a network of its own; else why not, for a test's skip.
const std::string& ownNetworkProblem();

// Drops every TCP packet to and from a port, as a network path that died does: the peer's
// system no longer answers either, so TCP finds the link dead only by its own timers.
class DroppedLink {
public:
    explicit DroppedLink(int port);
    // Lets packets through again, if not done already.
    ~DroppedLink();
    DroppedLink(const DroppedLink&) = delete;
    DroppedLink& operator=(const DroppedLink&) = delete;

    void letThrough();

private:
    void rules(const char* action);
    int m_port;
    bool m_dropping = false;
};
