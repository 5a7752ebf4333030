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
    TableLock(const TableLock&) = delete;
    TableLock& operator=(const TableLock&) = delete;

private:
    std::thread m_holder;
};
