// A table that another session keeps locked for a while, so that statements reading it wait.
#pragma once

#include <chrono>
#include <string>
#include <thread>

class TestCluster;

class TableLock {
public:
    // Takes an exclusive lock on `table` before returning, and releases it after `hold`.
    TableLock(const TestCluster& cluster, const std::string& table, std::chrono::seconds hold);
    // Waits for the release.
    ~TableLock();

    // Waits, up to `limit`, until a statement of another session waits for the lock: it
    // reached the server and is held there. False when none did.
    bool waitForWaiter(std::chrono::milliseconds limit = std::chrono::seconds(10)) const;
    TableLock(const TableLock&) = delete;
    TableLock& operator=(const TableLock&) = delete;

private:
    const TestCluster& m_cluster;
    std::string m_table;
    std::thread m_holder;
};
