// The program's four queries with their declared fields, in definition order: the
// connection outlives them, and C++ destroys them in reverse, so each closes in turn.
#pragma once

#include "Fields.h"
#include "TZQuery.h"

class TZConnection;

struct Queries {
    explicit Queries(TZConnection& connection);

    // The submissions; the field order differs from the SELECT list on purpose.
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

    // The authority's status response of one submission.
    TZQuery ZQuery2;
    TBlobField ZQuery2inv_stat_response;

    // The sending program's error log.
    TZQuery ZQuery3;
    TIntegerField ZQuery3kod;
    TStringField ZQuery3adoszam;
    TDateTimeField ZQuery3esemeny_timestamp;
    TStringField ZQuery3nev;

    // The full text of one error-log entry.
    TZQuery ZQuery4;
    TStringField ZQuery4hiba;
};
