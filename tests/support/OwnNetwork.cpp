/*
 * Puts the process into a separate network namespace and imitates a dead TCP link there with
 * iptables DROP rules. enterOwnNetwork takes its steps in order, each relying on the one before,
 * and keeps the first failure's reason in the text that ownNetworkProblem returns. DroppedLink
 * inserts its rules when constructed and deletes them through letThrough or its destructor.
 * waitForAcknowledged polls the kernel's send queues of the process's own sockets.
 */
#include "OwnNetwork.h"

#include <arpa/inet.h>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <linux/sockios.h>
#include <net/if.h>
#include <netinet/in.h>
#include <sched.h>
#include <stdexcept>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace {

std::string& problem()
{
    static std::string text = "the binary did not ask for a network of its own";
    return text;
}

bool loopbackUp()
{
    const int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
    if (fd < 0)
        return false;
    ifreq request{};
    std::strncpy(request.ifr_name, "lo", IFNAMSIZ - 1);
    // The present flags are read first, so that writing them back with IFF_UP added leaves the
    // others as they were. A new namespace starts with its loopback interface down.
    bool up = ::ioctl(fd, SIOCGIFFLAGS, &request) == 0;
    request.ifr_flags |= IFF_UP;
    up = up && ::ioctl(fd, SIOCSIFFLAGS, &request) == 0;
    ::close(fd);
    return up;
}

// Bytes that this process's TCP connections to `port` sent, or hold to send, and the peer's
// system has not acknowledged; -1 when the process's descriptors cannot be listed.
long unacknowledged(int port)
{
    DIR* descriptors = ::opendir("/proc/self/fd");
    if (!descriptors)
        return -1;
    long total = 0;
    while (const dirent* entry = ::readdir(descriptors)) {
        if (!std::isdigit(static_cast<unsigned char>(entry->d_name[0])))
            continue;
        const int fd = std::atoi(entry->d_name);
        sockaddr_in peer{};
        socklen_t size = sizeof peer;
        int queued = 0;
        // Skips the descriptor that the listing itself uses. getpeername fails for plain files and
        // unconnected sockets, which leaves the IPv4 connections to the port.
        if (fd != ::dirfd(descriptors) && ::getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &size) == 0
            && peer.sin_family == AF_INET && ntohs(peer.sin_port) == port && ::ioctl(fd, SIOCOUTQ, &queued) == 0)
            total += queued;
    }
    ::closedir(descriptors);
    return total;
}

} // namespace

void enterOwnNetwork()
{
    if (::geteuid() != 0)
        problem() = "only root can have a network namespace of its own and its packet filter";
    else if (::unshare(CLONE_NEWNET) != 0)
        problem() = std::string("no network namespace of its own: ") + std::strerror(errno);
    else if (!loopbackUp())
        problem() = std::string("the own network's loopback interface stays down: ") + std::strerror(errno);
    else if (std::system("iptables -L INPUT -n >/dev/null 2>&1") != 0)
        problem() = "iptables does not work in the own network (scripts/install-deps installs it)";
    else
        problem().clear();
}

const std::string& ownNetworkProblem() { return problem(); }

bool waitForAcknowledged(int port, std::chrono::milliseconds limit)
{
    const auto deadline = std::chrono::steady_clock::now() + limit;
    for (;;) {
        const long left = unacknowledged(port);
        if (left == 0)
            return true;
        // A listing that failed (-1) ends the wait at once. The queues are read before the
        // deadline is looked at, so even a limit of 0 gets one reading.
        if (left < 0 || std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

DroppedLink::DroppedLink(int port) : m_port(port)
{
    rules("-I");
    m_dropping = true;
}

DroppedLink::~DroppedLink()
{
    try {
        letThrough();
    } catch (const std::exception&) {
        // The network goes with the test binary anyway.
    }
}

void DroppedLink::letThrough()
{
    if (!m_dropping)
        return;
    // Cleared before the rules are deleted, so if that throws, the destructor does not try again.
    m_dropping = false;
    rules("-D");
}

// Both directions pass INPUT on the loopback interface.
void DroppedLink::rules(const char* action)
{
    // Packets to the server carry the port as destination, its answers carry it as source, so each
    // needs its own rule. For port 5433 the first is "iptables -I INPUT -p tcp --dport 5433 -j
    // DROP".
    for (const char* side : {"--dport", "--sport"}) {
        const std::string command = std::string("iptables ") + action + " INPUT -p tcp " + side + " "
                                    + std::to_string(m_port) + " -j DROP";
        if (std::system(command.c_str()) != 0)
            throw std::runtime_error("DroppedLink: " + command + " failed");
    }
}
