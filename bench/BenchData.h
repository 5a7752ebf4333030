// Generated submissions, client records and error-log entries, written server-side into a test cluster.
#pragma once

class TestCluster;

// Fills the submissions table with `rows` rows (status responses of 2–6 kB, one in about a
// thousand over 100 kB), the client table with about one client per twenty submissions and
// the error log with a tenth as many entries (at least 2,000), then vacuums and analyses them.
void fillSubmissions(const TestCluster& cluster, int rows);
