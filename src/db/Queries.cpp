/*
 * Defines the SELECT statements behind two lists and their detail texts, and binds each result
 * column to a field object by name. The lists leave out the long columns inv_stat_response and
 * hiba; separate statements fetch those for the one row whose kod is given as :kod. Each query is
 * built before its fields, since their constructors take it.
 */
#include "db/Queries.h"

namespace {
// Shared by list and detail statement, so a kod from the list is looked up in the same table.
const char* const submissionsFrom = "  FROM tovra_2007_nav_szamla_kuldes nav";
const char* const errorLogFrom = "  FROM tovra_2007_nav_hiba nav";
} // namespace

// The subselect takes the name from the info row with the highest kod; LIMIT 1 keeps it to a
// single value, and a submission without such a row is still listed, with a NULL nev.
SubmissionsQuery::SubmissionsQuery(TZConnection& connection)
    : ZQuery1(connection, "ZQuery1",
              {"SELECT nav.kod, nav.adoszam, nav.letrejott_datum, nav.letrejott_ido, nav.query_timestamp, "
               "nav.bizonylatszam, nav.fej_kod, nav.invoice_status, (SELECT nev FROM tovra_2007_kliens_info info "
               "WHERE info.adoszam = nav.adoszam ORDER BY info.kod DESC LIMIT 1) as nev",
               submissionsFrom}),
      ZQuery1kod(ZQuery1, "kod", {0, 0, true, false}),
      ZQuery1adoszam(ZQuery1, "adoszam"),
      ZQuery1bizonylatszam(ZQuery1, "bizonylatszam", {30}),
      ZQuery1letrejott_datum(ZQuery1, "letrejott_datum"),
      ZQuery1letrejott_ido(ZQuery1, "letrejott_ido"),
      ZQuery1fej_kod(ZQuery1, "fej_kod"),
      ZQuery1invoice_status(ZQuery1, "invoice_status", {15}),
      ZQuery1query_timestamp(ZQuery1, "query_timestamp"),
      ZQuery1nev(ZQuery1, "nev", {60, 0, false, true})
{
}

StatusResponseQuery::StatusResponseQuery(TZConnection& connection)
    : ZQuery2(connection, "ZQuery2", {"SELECT nav.inv_stat_response", submissionsFrom, "  WHERE kod = :kod"}),
      ZQuery2inv_stat_response(ZQuery2, "inv_stat_response")
{
}

ErrorLogQuery::ErrorLogQuery(TZConnection& connection)
    : ZQuery3(connection, "ZQuery3", {"SELECT nav.kod, nav.adoszam, nav.esemeny_timestamp, nav.nev", errorLogFrom}),
      ZQuery3kod(ZQuery3, "kod", {0, 12, true, false}),
      ZQuery3adoszam(ZQuery3, "adoszam", {50, 17}),
      ZQuery3esemeny_timestamp(ZQuery3, "esemeny_timestamp", {0, 21}),
      ZQuery3nev(ZQuery3, "nev", {100, 25})
{
}

ErrorTextQuery::ErrorTextQuery(TZConnection& connection)
    : ZQuery4(connection, "ZQuery4", {"SELECT nav.hiba", errorLogFrom, "  WHERE kod = :kod"}),
      ZQuery4hiba(ZQuery4, "hiba", {textSize})
{
}
