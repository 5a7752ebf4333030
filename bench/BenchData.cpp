/*
 * Fills a test cluster with made-up submissions, client records and error-log entries by sending
 * the server one SQL script and then vacuuming the filled tables. fillSql puts the helper
 * functions first, then the statements that call them, with the counts derived from the wanted
 * number of rows spliced in. Values come from the row's number by multiplying and taking
 * remainders, with no random source, so the same count gives the same data on every run. The
 * tables must exist beforehand, since the script creates only temporary ones.
 */
#include "BenchData.h"

#include "TestCluster.h"

#include <algorithm>
#include <string>

namespace {

// Helpers live in pg_temp, so they vanish with the one session that runs the fill. Every
// row is computed on the server from its number: a million rows need no round trips.
const char* const helpers = R"sql(
-- Eight digits, the VAT code and the county code, as on an invoice.
CREATE FUNCTION pg_temp.tax_number(c int) RETURNS text IMMUTABLE LANGUAGE sql AS $$
    SELECT to_char(10000000 + c::bigint * 379 % 89999999, 'FM00000000') || '-' || (1 + c % 5)
        || '-' || to_char(2 + c % 43, 'FM00')
$$;
-- A client that changed its legal form got a newer record with the new name.
CREATE FUNCTION pg_temp.client_name(c int, revision int) RETURNS text IMMUTABLE LANGUAGE sql AS $$
    SELECT (ARRAY['Kovács', 'Nagy', 'Tóth', 'Szabó', 'Horváth', 'Varga', 'Kiss', 'Molnár', 'Németh',
                  'Farkas', 'Balogh', 'Papp', 'Takács', 'Juhász', 'Lakatos', 'Mészáros', 'Oláh', 'Simon'])[1 + c % 18]
        || ' ' || (ARRAY['és Társa', 'Építőipari', 'Kereskedelmi', 'Szolgáltató', 'Fuvarozó',
                         'Vendéglátó', 'Mezőgazdasági', 'Könyvelő', 'Ingatlanforgalmazó'])[1 + (c / 18) % 9]
        || (ARRAY[' Kft.', ' Bt.', ' Zrt.'])[1 + (c + revision) % 3]
$$;
-- The authority's answer to a status query: header, software block and one result per
-- invoice, with `messages` validation messages and, when `echoed`, the original request.
CREATE FUNCTION pg_temp.status_response(g bigint, status text, sent timestamp, messages text, echoed text)
RETURNS text IMMUTABLE LANGUAGE sql AS $$
    SELECT '<?xml version="1.0" encoding="UTF-8" standalone="yes"?>' || E'\r\n'
        || '<QueryTransactionStatusResponse xmlns="http://schemas.nav.gov.hu/OSA/3.0/api"'
        || ' xmlns:ns2="http://schemas.nav.gov.hu/NTCA/1.0/common" xmlns:ns3="http://schemas.nav.gov.hu/OSA/3.0/base"'
        || ' xmlns:ns4="http://schemas.nav.gov.hu/OSA/3.0/data">' || E'\r\n'
        || '    <ns2:header>' || E'\r\n'
        || '        <ns2:requestId>VRL' || to_char(sent, 'YYYYMMDDHH24MISS') || to_char(g, 'FM000000000') || '</ns2:requestId>' || E'\r\n'
        || '        <ns2:timestamp>' || to_char(sent + interval '41 seconds', 'YYYY-MM-DD"T"HH24:MI:SS.MS"Z"') || '</ns2:timestamp>' || E'\r\n'
        || '        <ns2:requestVersion>3.0</ns2:requestVersion>' || E'\r\n'
        || '        <ns2:headerVersion>1.0</ns2:headerVersion>' || E'\r\n'
        || '    </ns2:header>' || E'\r\n'
        || '    <ns2:result>' || E'\r\n' || '        <ns2:funcCode>OK</ns2:funcCode>' || E'\r\n' || '    </ns2:result>' || E'\r\n'
        || '    <software>' || E'\r\n'
        || '        <softwareId>HU13572468TOVRA2007</softwareId>' || E'\r\n'
        || '        <softwareName>Tovra számlaküldő</softwareName>' || E'\r\n'
        || '        <softwareOperation>LOCAL_SOFTWARE</softwareOperation>' || E'\r\n'
        || '        <softwareMainVersion>2007.9</softwareMainVersion>' || E'\r\n'
        || '        <softwareDevName>Tovra Informatikai Kft.</softwareDevName>' || E'\r\n'
        || '        <softwareDevContact>ugyfelszolgalat@tovra.example</softwareDevContact>' || E'\r\n'
        || '        <softwareDevCountryCode>HU</softwareDevCountryCode>' || E'\r\n'
        || '        <softwareDevTaxNumber>13572468-2-13</softwareDevTaxNumber>' || E'\r\n'
        || '    </software>' || E'\r\n'
        || '    <processingResults>' || E'\r\n'
        || '        <processingResult>' || E'\r\n'
        || '            <index>1</index>' || E'\r\n'
        || '            <invoiceStatus>' || status || '</invoiceStatus>' || E'\r\n'
        || messages
        || '            <compressedContentIndicator>false</compressedContentIndicator>' || E'\r\n'
        || CASE WHEN echoed IS NULL THEN ''
                ELSE '            <originalRequest>' || echoed || '</originalRequest>' || E'\r\n' END
        || '        </processingResult>' || E'\r\n'
        || '        <originalRequestVersion>3.0</originalRequestVersion>' || E'\r\n'
        || '    </processingResults>' || E'\r\n'
        || '</QueryTransactionStatusResponse>'
$$;
-- Validation messages in the authority's way: result code, error code, text, and where.
CREATE FUNCTION pg_temp.message(i int) RETURNS text IMMUTABLE LANGUAGE sql AS $$
    SELECT '            <businessValidationMessages>' || E'\r\n'
        || '                <validationResultCode>' || (ARRAY['WARN', 'INFO', 'WARN', 'ERROR'])[1 + i % 4]
        || '</validationResultCode>' || E'\r\n'
        || '                <validationErrorCode>' || (ARRAY['INCORRECT_HEAD_DATA_CUSTOMER_TAX_NUMBER',
               'INCORRECT_DATE_ISSUE_DATE_TOO_EARLY', 'INCORRECT_LINE_CALCULATION_NET_AMOUNT',
               'INVOICE_NUMBER_NOT_UNIQUE', 'INCORRECT_SUMMARY_CALCULATION_VAT_AMOUNT'])[1 + i % 5]
        || '</validationErrorCode>' || E'\r\n'
        || '                <message>' || (ARRAY['A vevő adószáma nem szerepel a nyilvántartásban.',
               'A számla kelte tíz napnál régebbi a beküldés napjánál.',
               'A tétel nettó értéke nem egyezik a mennyiség és az egységár szorzatával, az engedményt is figyelembe véve.',
               'Ugyanezzel a sorszámmal már érkezett számla ettől az eladótól.',
               'Az összesítő áfaösszege eltér a tételek áfaösszegeinek összegétől.'])[1 + i % 5]
        || '</message>' || E'\r\n'
        || '                <pointer>' || E'\r\n'
        || '                    <tag>InvoiceData/invoiceMain/invoice/invoiceLines/line/lineAmountsNormal/lineNetAmountData/lineNetAmount</tag>' || E'\r\n'
        || '                    <value>' || (12000 + i * 1371) || '.00</value>' || E'\r\n'
        || '                    <line>' || (1 + i) || '</line>' || E'\r\n'
        || '                </pointer>' || E'\r\n'
        || '            </businessValidationMessages>' || E'\r\n'
$$;
)sql";

// Builds the whole script as one string, because its later statements use the temporary functions
// and tables made by the earlier ones. Where values need spreading, the row's number is multiplied
// by 7919 and a remainder taken, which scatters neighbouring rows over tax numbers and message
// counts. The bigint casts matter there: row 300,000 gives 2,375,700,000, above the int limit of
// 2,147,483,647, and PostgreSQL would stop with an out-of-range error.
std::string fillSql(int rows)
{
    // The count is both the last row number and the divisor of the dates, so the submissions span
    // the same 2190 days at any size. With 1000 rows, row 500 is dated 500 * 2190 / 1000 = 1095
    // days after 2019-01-01, and row 1000 is dated 2190 days after it.
    const std::string n = std::to_string(rows);
    // At least one client, since the error log takes a remainder by this number and fewer than 20
    // rows would make it zero. With 1000 rows there are 50 clients, and numbers 10, 20, 30, 40 and
    // 50 get a second record with the same tax number and another legal form.
    const std::string clients = std::to_string(std::max(1, rows / 20));
    // 1000 rows still get 2000 entries, while 100,000 rows get 10,000. The entries are spread over
    // 189,216,000 seconds, the same 2190 days as the submissions, and each has 5 to 39 repeated
    // lines of text.
    const std::string errors = std::to_string(std::max(2000, rows / 10));
    // About one submission in fifty names a tax number no client record has (nev NULL).
    const std::string taxNumbers = std::to_string(std::max(1, rows / 20) + std::max(1, rows / 1000));
        // Both joins keep one row per number: the remainder by 7 plus 2 gives a k from 2 to 8,
        // each of which messages holds once, and echoed has a single row. Of every 20 consecutive
        // rows 16 are DONE, 2 ABORTED, 1 RECEIVED and 1 PROCESSING. Remainder 0 by 997 leaves out
        // the tax number and remainder 500 adds the echoed request, never in the same row. That
        // request joins 1100 pieces of 64 + 32 hash bytes, 128 base64 characters apiece, so it
        // passes 140,000 characters. Rows 4 to 7 share fej_kod 2 through integer division.
        return std::string(helpers)
        + "CREATE TEMP TABLE messages AS\n"
          "  SELECT k, string_agg(pg_temp.message(i), '' ORDER BY i) AS text\n"
          "  FROM generate_series(2, 8) k, generate_series(1, k) i GROUP BY k;\n"
          // A compressed invoice in base64 compresses no further, like the real thing.
          "CREATE TEMP TABLE echoed AS\n"
          "  SELECT string_agg(encode(sha512(i::text::bytea) || sha256(i::text::bytea), 'base64'), '' ORDER BY i) AS text\n"
          "  FROM generate_series(1, 1100) i;\n"
          "INSERT INTO tovra_2007_kliens_info (adoszam, nev)\n"
          "  SELECT pg_temp.tax_number(c), pg_temp.client_name(c, 0) FROM generate_series(1, " + clients + ") c;\n"
          "INSERT INTO tovra_2007_kliens_info (adoszam, nev)\n"
          "  SELECT pg_temp.tax_number(c), pg_temp.client_name(c, 1) FROM generate_series(10, " + clients + ", 10) c;\n"
          "INSERT INTO tovra_2007_nav_szamla_kuldes (adoszam, letrejott_datum, letrejott_ido, query_timestamp,\n"
          "    bizonylatszam, fej_kod, invoice_status, inv_stat_response)\n"
          "  SELECT CASE WHEN g % 997 = 0 THEN NULL\n"
          "              ELSE pg_temp.tax_number(1 + (g::bigint * 7919 % " + taxNumbers + ")::int) END,\n"
          "         d, t,\n"
          "         d + t + make_interval(secs => (5 + g % 300)::float8 + (g::bigint * 7919 % 1000000) / 1e6::float8),\n"
          "         (ARRAY['SZ-', 'E', 'KSZ/'])[1 + g % 3] || extract(year FROM d) || '/' || to_char(g, 'FM0000000'),\n"
          "         1 + g / 4,\n"
          "         s,\n"
          "         pg_temp.status_response(g, s, d + t, m.text, CASE WHEN g % 997 = 500 THEN e.text END)\n"
          "  FROM (SELECT g,\n"
          "               date '2019-01-01' + (g::bigint * 2190 / " + n + ")::int AS d,\n"
          "               time '07:00' + make_interval(secs => (g::bigint * 37 % 39600)::float8) AS t,\n"
          "               CASE WHEN g % 20 < 16 THEN 'DONE' WHEN g % 20 < 18 THEN 'ABORTED'\n"
          "                    WHEN g % 20 = 18 THEN 'RECEIVED' ELSE 'PROCESSING' END AS s\n"
          "        FROM generate_series(1, " + n + ") g) generated\n"
          "  JOIN messages m ON m.k = 2 + (g::bigint * 7919 % 7)::int\n"
          "  CROSS JOIN echoed e\n"
          "  ORDER BY g;\n"
          "INSERT INTO tovra_2007_nav_hiba (adoszam, esemeny_timestamp, nev, hiba)\n"
          "  SELECT pg_temp.tax_number(1 + g % " + clients + "),\n"
          "         timestamp '2019-01-01 07:00' + make_interval(secs => (g::bigint * 189216000 / " + errors + ")::float8),\n"
          "         pg_temp.client_name(1 + g % " + clients + ", 0),\n"
          "         'A számla beküldése nem sikerült (' || (ARRAY['időtúllépés', 'érvénytelen válasz',\n"
          "             'hitelesítési hiba', 'a szolgáltatás nem érhető el'])[1 + g % 4] || ').' || E'\\r\\n'\n"
          "         || repeat('    a válasz feldolgozása: ' || to_char(g, 'FM000000') || '. lépés, hívás: NavOnlineKuldo.Kuld'\n"
          "                   || E'\\r\\n', 5 + g % 35)\n"
          "  FROM generate_series(1, " + errors + ") g;\n";
}

} // namespace

// Expects empty tables, because the script only inserts: rows left from before would stay beside
// the new ones and upset the proportions. The names listed for VACUUM are the three tables the
// script fills, so a table added there belongs in this list too.
void fillSubmissions(const TestCluster& cluster, int rows)
{
    // The fill goes in one call because temporary functions and tables exist only for the session
    // that made them. The vacuums stay out of that string, as PostgreSQL refuses VACUUM inside a
    // transaction block, and several statements sent as one simple query run as one.
    cluster.superuserExec(fillSql(rows));
    // Sets the hint bits and the statistics now, so the first measured scan writes nothing.
    for (const char* table : {"tovra_2007_kliens_info", "tovra_2007_nav_szamla_kuldes", "tovra_2007_nav_hiba"})
        cluster.superuserExec(std::string("VACUUM ANALYZE ") + table);
}
