// A table that another session keeps locked for a while, so that statements reading it wait.
#pragma once

#include "db/PgHandles.h"

#include <chrono>
#include <memory>
#include <string>
#include <thread>

class TestCluster;

class TableLock {
public:
    // Takes an exclusive lock on `table` before returning; it is released when the lock goes,
    // or after `hold` at the latest.
    TableLock(const TestCluster& cluster, const std::string& table, std::chrono::seconds hold);
    // Cancels the hold and waits for the release.
    ~TableLock();

    // Waits, up to `limit`, until a statement of another session waits for the lock: it
    // reached the server and is held there. False when none did.
    bool waitForWaiter(std::chrono::milliseconds limit = std::chrono::seconds(10)) const;
    TableLock(const TableLock&) = delete;
    TableLock& operator=(const TableLock&) = delete;

private:
    const TestCluster& m_cluster;
    std::string m_table;
    struct CancelDeleter {
        void operator()(PGcancel* cancel) const noexcept { PQfreeCancel(cancel); }
    };
    std::unique_ptr<PGcancel, CancelDeleter> m_cancel;
    std::thread m_holder;
};
