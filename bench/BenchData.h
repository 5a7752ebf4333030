// Generated submissions and client records, written server-side into a test cluster.
#pragma once

class TestCluster;

// Fills the submissions table with `rows` rows and the client table with about one
// client per twenty submissions, then vacuums and analyses both.
void fillSubmissions(const TestCluster& cluster, int rows);
