// Working with the submissions list in memory (filter, sort, CSV export), each paired
// with the same work done straight on libpq's rows.
#pragma once

#include "db/PgHandles.h"
#include "db/Queries.h"
#include "db/TZConnection.h"
#include "controls/QueryTableModel.h"
#include "InTurns.h"
#include "rows/RowView.h"

#include <QTableView>
#include <QTemporaryDir>
#include <string>
#include <vector>

class TestCluster;

class ListBenchmarks {
public:
    // Opens the submissions list and the same statement over raw libpq once.
    explicit ListBenchmarks(const TestCluster& cluster);

    // Registers the benchmarks; this object must outlive the run.
    void registerAll();

private:
    TZConnection m_connection;
    Queries m_queries{m_connection};
    pg::Conn m_raw;
    pg::Result m_rawResult;
    std::vector<int> m_rawColumns; // the fields' columns in the raw result, in field order
    std::vector<int> m_columns;    // field numbers, as the list shows them
    RowView m_view;
    // The list as the window shows it, for what the user waits for: its model and a view.
    QueryTableModel m_model;
    QTableView m_table;
    QTemporaryDir m_folder;
    InTurns m_turns;
};
