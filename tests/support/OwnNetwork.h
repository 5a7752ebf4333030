// A network of the test binary's own, in which packets can be dropped as on a dead link.
#pragma once

#include <chrono>
#include <string>

// Moves the process into a network namespace of its own, with only the loopback interface,
// up. Call first in main, before any thread or socket exists; needs root.
void enterOwnNetwork();
// Empty when the process is in a network of its own; else why not, for a test's skip.
const std::string& ownNetworkProblem();

// Waits, up to `limit`, until the peer's system has acknowledged all that this process's TCP
// connections to `port` sent; false if something stayed unacknowledged. Linux sends keepalive
// probes only on a connection with nothing unacknowledged: a link that dies before that (the
// server's system may delay its acknowledgement some 40 ms) is found by the retransmissions'
// limit instead, tcp_user_timeout or the system's own of about 15 minutes.
bool waitForAcknowledged(int port, std::chrono::milliseconds limit);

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
