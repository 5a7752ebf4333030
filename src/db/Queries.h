// The program's four queries with their declared fields. Each query comes with its fields,
// so that the window can declare them between its other components in definition order.
#pragma once

#include "db/Fields.h"
#include "db/TZQuery.h"

class TZConnection;

// The submissions; the field order differs from the SELECT list on purpose.
struct SubmissionsQuery {
    explicit SubmissionsQuery(TZConnection& connection);
    TZQuery ZQuery1;
    TIntegerField ZQuery1kod;
    TStringField ZQuery1adoszam;
    TStringField ZQuery1bizonylatszam;
    TDateField ZQuery1letrejott_datum;
    TTimeField ZQuery1letrejott_ido;
    TIntegerField ZQuery1fej_kod;
    TStringField ZQuery1invoice_status;
    TDateTimeField ZQuery1query_timestamp;
    TStringField ZQuery1nev;
};

// The authority's status response of one submission.
struct StatusResponseQuery {
    explicit StatusResponseQuery(TZConnection& connection);
    TZQuery ZQuery2;
    TBlobField ZQuery2inv_stat_response;
};

// The sending program's error log.
struct ErrorLogQuery {
    explicit ErrorLogQuery(TZConnection& connection);
    TZQuery ZQuery3;
    TIntegerField ZQuery3kod;
    TStringField ZQuery3adoszam;
    TDateTimeField ZQuery3esemeny_timestamp;
    TStringField ZQuery3nev;
};

// The full text of one error-log entry.
struct ErrorTextQuery {
    explicit ErrorTextQuery(TZConnection& connection);
    // The most of an entry's text the pane shows.
    static constexpr int textSize = 5000;
    TZQuery ZQuery4;
    TStringField ZQuery4hiba;
};

// All four on one connection, in definition order (bases are built in the order listed),
// for whatever needs the queries without the window.
struct Queries : SubmissionsQuery, StatusResponseQuery, ErrorLogQuery, ErrorTextQuery {
    explicit Queries(TZConnection& connection)
        : SubmissionsQuery(connection), StatusResponseQuery(connection), ErrorLogQuery(connection),
          ErrorTextQuery(connection)
    {
    }
};
