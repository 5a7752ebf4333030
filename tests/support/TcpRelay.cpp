/*
 * Passes TCP traffic between clients on a loopback port and a target server, and breaks chosen
 * connections on demand. One thread runs loop(), which polls the wake pipe, the listening socket
 * and both ends of the pairs, and it alone adds and erases pairs. stallExisting() and
 * cutExistingAfter() run on the caller's thread: they mark the pairs under m_mutex, then write to
 * the pipe so that the poll returns. SilentServer shares none of this; it has no thread and only
 * listens and accepts.
 */
#include "TcpRelay.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <stdexcept>

namespace {

sockaddr_in loopback(int port)
{
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = htons(static_cast<uint16_t>(port));
    return addr;
}

// Writes all of `n` bytes; false when the peer is gone.
bool sendAll(int fd, const char* data, ssize_t n)
{
    while (n > 0) {
        // MSG_NOSIGNAL turns a write to a closed connection into an error return; otherwise
        // SIGPIPE would by default end the test process.
        const ssize_t w = send(fd, data, static_cast<size_t>(n), MSG_NOSIGNAL);
        if (w <= 0)
            return false;
        data += w;
        n -= w;
    }
    return true;
}

} // namespace

TcpRelay::TcpRelay(int targetPort) : m_target(targetPort)
{
    m_listen = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr = loopback(0);
    socklen_t len = sizeof addr;
    // Port 0 lets the system choose a free port, and getsockname() writes the choice back into
    // addr for m_port.
    if (m_listen < 0 || bind(m_listen, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0
        || listen(m_listen, 16) != 0 || getsockname(m_listen, reinterpret_cast<sockaddr*>(&addr), &len) != 0
        || pipe2(m_wake, O_CLOEXEC) != 0) {
        if (m_listen >= 0)
            close(m_listen);
        throw std::runtime_error("TcpRelay: cannot listen");
    }
    m_port = ntohs(addr.sin_port);
    m_thread = std::thread([this] { loop(); });
}

TcpRelay::~TcpRelay()
{
    // Set before the wake, so the loop finds it once poll returns. After the join no other thread
    // uses the pairs, so no lock is needed.
    m_quit = true;
    wake();
    m_thread.join();
    for (const Pair& p : m_pairs) {
        if (p.client >= 0)
            close(p.client);
        if (p.server >= 0)
            close(p.server);
    }
    close(m_listen);
    close(m_wake[0]);
    close(m_wake[1]);
}

void TcpRelay::stallExisting()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        for (Pair& p : m_pairs)
            p.stalled = true;
    }
    wake();
}

void TcpRelay::cutExistingAfter(long long bytes)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        for (Pair& p : m_pairs)
            p.cutAfter = bytes;
    }
    wake();
}

// The byte stays in the pipe until loop() reads it, so a wake sent while the loop is busy makes
// its next poll return at once.
void TcpRelay::wake()
{
    const char c = 0;
    [[maybe_unused]] const ssize_t n = write(m_wake[1], &c, 1);
}

void TcpRelay::loop()
{
    char buffer[16384];
    while (!m_quit) {
        std::vector<pollfd> fds{{m_wake[0], POLLIN, 0}, {m_listen, POLLIN, 0}};
        std::vector<Pair> pairs;
        {
            // The copy leaves the mutex free during poll. Its indexes stay good for m_pairs all
            // through the round: new pairs go to the end, and erasing waits for the round's last
            // step.
            std::lock_guard<std::mutex> lock(m_mutex);
            pairs = m_pairs;
        }
        // Pair 0 has entries 2 (client) and 3 (server), pair 1 has 4 and 5. An end set to -1 is
        // ignored by poll.
        for (const Pair& p : pairs) {
            fds.push_back({p.client, POLLIN, 0});
            fds.push_back({p.server, POLLIN, 0});
        }
        if (poll(fds.data(), fds.size(), -1) < 0)
            continue;
        if (fds[0].revents & POLLIN) {
            char drain[64];
            [[maybe_unused]] const ssize_t n = read(m_wake[0], drain, sizeof drain);
        }
        if (fds[1].revents & POLLIN) {
            const int client = accept4(m_listen, nullptr, nullptr, SOCK_CLOEXEC);
            if (client >= 0) {
                const int server = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
                const sockaddr_in target = loopback(m_target);
                if (server >= 0 && connect(server, reinterpret_cast<const sockaddr*>(&target), sizeof target) == 0) {
                    std::lock_guard<std::mutex> lock(m_mutex);
                    m_pairs.push_back({client, server, false, -1});
                    // Counted once the target is connected and the pair stored, so a caller who
                    // sees the new count can already stall or cut that connection.
                    ++m_accepted;
                } else {
                    close(client);
                    if (server >= 0)
                        close(server);
                }
            }
        }
        std::vector<size_t> closed;
        for (size_t i = 0; i < pairs.size(); ++i) {
            for (int side = 0; side < 2; ++side) {
                const pollfd& f = fds[2 + 2 * i + side];
                if (!(f.revents & (POLLIN | POLLHUP | POLLERR)))
                    continue;
                const int from = side == 0 ? pairs[i].client : pairs[i].server;
                const int to = side == 0 ? pairs[i].server : pairs[i].client;
                const ssize_t n = recv(from, buffer, sizeof buffer, 0);
                std::lock_guard<std::mutex> lock(m_mutex);
                // Taken from m_pairs and not from the copy, so a stall or cut set since the poll
                // applies to these bytes too.
                Pair& pair = m_pairs[i];
                if (pair.stalled) {
                    // A stalled link swallows what it reads; an end of stream is not passed on.
                    if (n <= 0) {
                        close(from);
                        (side == 0 ? pair.client : pair.server) = -1;
                    }
                    continue;
                }
                // With cutAfter at 100, a chunk of 60 passes whole and leaves 40; a following
                // chunk of 70 passes 40 and ends the pair. With 0 the pair ends at the server's
                // next data, none of it passed on.
                const bool cut = side == 1 && pair.cutAfter >= 0 && n >= pair.cutAfter;
                const ssize_t pass = cut ? ssize_t(pair.cutAfter) : n;
                if (side == 1 && pair.cutAfter >= 0)
                    pair.cutAfter -= pass;
                if (n <= 0 || !sendAll(to, buffer, pass) || cut)
                    closed.push_back(i);
            }
        }
        std::lock_guard<std::mutex> lock(m_mutex);
        // Goes from the highest index down, so an erase does not shift those still to come. A pair
        // whose two sides both ended is listed twice in a row and handled once.
        for (auto it = closed.rbegin(); it != closed.rend(); ++it) {
            if (it + 1 != closed.rend() && *(it + 1) == *it)
                continue;
            close(m_pairs[*it].client);
            close(m_pairs[*it].server);
            m_pairs.erase(m_pairs.begin() + static_cast<std::ptrdiff_t>(*it));
        }
    }
}

SilentServer::SilentServer(int port)
{
    m_listen = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr = loopback(port);
    socklen_t len = sizeof addr;
    const int reuse = 1; // the port's last connections may linger in TIME_WAIT
    if (m_listen < 0 || setsockopt(m_listen, SOL_SOCKET, SO_REUSEADDR, &reuse, sizeof reuse) != 0 || bind(m_listen, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0
        || listen(m_listen, 64) != 0 || getsockname(m_listen, reinterpret_cast<sockaddr*>(&addr), &len) != 0) {
        if (m_listen >= 0)
            close(m_listen);
        throw std::runtime_error("SilentServer: cannot listen");
    }
    m_port = ntohs(addr.sin_port);
}

SilentServer::~SilentServer()
{
    for (const int client : m_clients)
        close(client);
    close(m_listen);
}

bool SilentServer::waitForClient(int limitMs)
{
    pollfd ready{m_listen, POLLIN, 0};
    if (poll(&ready, 1, limitMs) != 1)
        return false;
    const int client = accept4(m_listen, nullptr, nullptr, SOCK_CLOEXEC);
    if (client < 0)
        return false;
    // Stays open until the destructor; closing it here would show the client an end of the
    // connection.
    m_clients.push_back(client);
    return true;
}
