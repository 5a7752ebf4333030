// Opening the submissions list through the program's layers, each time paired with raw
// libpq receiving the same statement text over a session with the same settings.
#pragma once

#include "controls/QueryTableModel.h"
#include "controls/TDataSource.h"
#include "controls/TDBGrid.h"
#include "db/Clock.h"
#include "db/ConnectionCheck.h"
#include "db/PgHandles.h"
#include "db/Queries.h"
#include "db/TZConnection.h"
#include "Failures.h"
#include "InTurns.h"
#include "rows/CellText.h"

#include <QTemporaryDir>
#include <functional>
#include <map>
#include <string>

class TestCluster;

class OpenBenchmarks {
public:
    // Connects both sessions to the cluster's program database as the login role.
    explicit OpenBenchmarks(const TestCluster& cluster);

    // Registers the benchmarks; this object must outlive the run.
    void registerAll();

    // The rows the window shows at once.
    static constexpr int screenRows = 40;

private:

    struct Held {
        long long raw = 0;
        long long measured = 0;
    };

    pg::Result rawOpen();
    // Heap held after the raw open and after the query's, measured on the first call only.
    void reportHeld(benchmark::State& state, const std::string& name);

    TZConnection m_connection;
    Queries m_queries{m_connection};
    pg::Conn m_raw;
    std::string m_statement;

    SystemClock m_clock;
    QTemporaryDir m_logFolder;
    ConnectionCheck m_check;

    DisplayFormats m_formats = DisplayFormats::fromSystem();
    QueryTableModel m_model;
    FailingBoxes m_boxes;
    TDataSource m_source{m_queries.ZQuery1};
    TDBGrid m_grid{nullptr, m_boxes};

    InTurns m_turns;
    std::map<std::string, Held> m_held;
};
