// The raw baseline of the start-up, the peak memory and the close: a Qt program that does the
// window's steps with libpq alone. It runs the error log's statement, shows an empty table
// view of the window's size, waits the load timer's 1000 ms, runs the submissions statement,
// and ends with PQclear, PQfinish and its exit.
// Arguments: connection string, error-log statement, submissions statement, width, height.
#include "ProbeNotes.h"

#include <QApplication>
#include <QTableView>
#include <QTimer>
#include <libpq-fe.h>

#include <cstdio>
#include <cstdlib>

namespace {

PGresult* mustExec(PGconn* conn, const char* statement)
{
    PGresult* result = PQexec(conn, statement);
    if (PQresultStatus(result) != PGRES_TUPLES_OK) {
        std::fprintf(stderr, "raw_window: %s", PQerrorMessage(conn));
        std::exit(1);
    }
    return result;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 6) {
        std::fprintf(stderr, "usage: raw_window CONNINFO ERRORLOG_SQL SUBMISSIONS_SQL WIDTH HEIGHT\n");
        return 2;
    }
    QApplication app(argc, argv);
    PGconn* conn = PQconnectdb(argv[1]);
    if (PQstatus(conn) != CONNECTION_OK) {
        std::fprintf(stderr, "raw_window: %s", PQerrorMessage(conn));
        return 1;
    }
    PGresult* errorLog = mustExec(conn, argv[2]);
    QTableView window;
    window.resize(std::atoi(argv[4]), std::atoi(argv[5]));
    window.show();
    PGresult* submissions = nullptr;
    // A timer of the same kind as the window's load timer (coarse).
    QTimer load;
    load.setSingleShot(true);
    load.setInterval(1000);
    QObject::connect(&load, &QTimer::timeout, &window, [&] {
        noteMoment("waited");
        submissions = mustExec(conn, argv[3]);
        noteMoment("loaded");
        QTimer::singleShot(100, &window, [&] {
            noteMoment("closing");
            window.close();
        });
    });
    noteMoment("waiting");
    load.start();
    app.exec();
    PQclear(submissions);
    PQclear(errorLog);
    PQfinish(conn);
    notePeakMemory();
    return 0;
}
