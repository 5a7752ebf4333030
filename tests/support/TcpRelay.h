// A loopback TCP relay in its own thread that can stall the connections it already carries.
#pragma once

#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

class TcpRelay {
public:
    // Listens on a free loopback port and forwards each connection to 127.0.0.1:targetPort.
    explicit TcpRelay(int targetPort);
    // Closes every connection it carries.
    ~TcpRelay();
    TcpRelay(const TcpRelay&) = delete;
    TcpRelay& operator=(const TcpRelay&) = delete;

    int port() const { return m_port; }

    // The connections carried so far stay open but drop all traffic both ways, as a dead
    // network path would; connections made later are forwarded as usual.
    void stallExisting();
    // The connections carried so far pass `bytes` more bytes from the server, then both
    // their ends are closed, as a server that goes away in the middle of a result.
    void cutExistingAfter(long long bytes);
    // How many connections have been accepted.
    int accepted() const { return m_accepted; }

private:
    struct Pair {
        int client;
        int server;
        bool stalled;
        long long cutAfter; // bytes from the server still passed on; -1: no cut
    };
    void loop();
    void wake();

    int m_target;
    int m_listen = -1;
    int m_port = 0;
    int m_wake[2] = {-1, -1};
    std::atomic<bool> m_quit{false};
    std::atomic<int> m_accepted{0};
    std::mutex m_mutex;
    std::vector<Pair> m_pairs;
    std::thread m_thread;
};

// A loopback port whose connections the system completes but nobody ever reads or answers,
// as behind a firewall that swallows packets.
class SilentServer {
public:
    // On a free port, or on `port` (a server's that just stopped, say).
    explicit SilentServer(int port = 0);
    ~SilentServer();
    SilentServer(const SilentServer&) = delete;
    SilentServer& operator=(const SilentServer&) = delete;

    int port() const { return m_port; }

    // Waits up to `limitMs` for a client's connection and takes it, without ever answering:
    // the client is then inside its connect.
    bool waitForClient(int limitMs);

private:
    int m_listen = -1;
    int m_port = 0;
    std::vector<int> m_clients;
};
