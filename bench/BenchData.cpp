#include "BenchData.h"

#include "TestCluster.h"

#include <algorithm>
#include <string>

namespace {

// Helpers live in pg_temp, so they vanish with the one session that runs the fill.
const char* const helpers = R"sql(
CREATE FUNCTION pg_temp.tax_number(c int) RETURNS text IMMUTABLE LANGUAGE sql AS $$
    SELECT to_char(10000000 + c::bigint * 379 % 89999999, 'FM00000000') || '-' || (1 + c % 5)
        || '-' || to_char(2 + c % 43, 'FM00')
$$;
-- A client that changed its legal form got a newer record with the new name.
CREATE FUNCTION pg_temp.client_name(c int, revision int) RETURNS text IMMUTABLE LANGUAGE sql AS $$
    SELECT (ARRAY['Kovács', 'Nagy', 'Tóth', 'Szabó', 'Horváth', 'Varga', 'Kiss', 'Molnár', 'Németh',
                  'Farkas', 'Balogh', 'Papp'])[1 + c % 12]
        || ' ' || (ARRAY['és Társa', 'Építőipari', 'Kereskedelmi', 'Szolgáltató', 'Fuvarozó',
                         'Vendéglátó', 'Mezőgazdasági'])[1 + (c / 12) % 7]
        || (ARRAY[' Kft.', ' Bt.', ' Zrt.'])[1 + (c + revision) % 3]
$$;
CREATE FUNCTION pg_temp.status_response(g int, status text, sent timestamp) RETURNS text IMMUTABLE LANGUAGE sql AS $$
    SELECT '<?xml version="1.0" encoding="UTF-8"?>' || E'\r\n'
        || '<QueryTransactionStatusResponse xmlns="http://schemas.nav.gov.hu/OSA/3.0/api">' || E'\r\n'
        || '  <header><requestId>Q' || to_char(g, 'FM000000000000') || '</requestId><timestamp>'
        || to_char(sent, 'YYYY-MM-DD"T"HH24:MI:SS.MS"Z"') || '</timestamp></header>' || E'\r\n'
        || '  <result><funcCode>OK</funcCode></result>' || E'\r\n'
        || '  <processingResults><processingResult><index>1</index><invoiceStatus>' || status
        || '</invoiceStatus>'
        || CASE WHEN status = 'ABORTED'
                THEN '<technicalValidationMessages><validationResultCode>ERROR</validationResultCode>'
                     || '<validationErrorCode>SCHEMA_VIOLATION</validationErrorCode></technicalValidationMessages>'
                ELSE '' END
        || '</processingResult></processingResults>' || E'\r\n'
        || '</QueryTransactionStatusResponse>'
$$;
)sql";

std::string fillSql(int rows)
{
    const std::string n = std::to_string(rows);
    const std::string clients = std::to_string(std::max(1, rows / 20));
    // About one submission in fifty names a tax number no client record has (nev NULL).
    const std::string taxNumbers = std::to_string(std::max(1, rows / 20) + std::max(1, rows / 1000));
    return std::string(helpers)
        + "INSERT INTO tovra_2007_kliens_info (adoszam, nev)\n"
          "  SELECT pg_temp.tax_number(c), pg_temp.client_name(c, 0) FROM generate_series(1, " + clients + ") c;\n"
          "INSERT INTO tovra_2007_kliens_info (adoszam, nev)\n"
          "  SELECT pg_temp.tax_number(c), pg_temp.client_name(c, 1) FROM generate_series(10, " + clients + ", 10) c;\n"
          "INSERT INTO tovra_2007_nav_szamla_kuldes (adoszam, letrejott_datum, letrejott_ido, query_timestamp,\n"
          "    bizonylatszam, fej_kod, invoice_status, inv_stat_response)\n"
          "  SELECT CASE WHEN g % 997 = 0 THEN NULL\n"
          "              ELSE pg_temp.tax_number(1 + (g::bigint * 7919 % " + taxNumbers + ")::int) END,\n"
          "         d, t,\n"
          "         d + t + make_interval(secs => (5 + g % 300)::float8 + (g::bigint * 7919 % 1000000) / 1e6::float8),\n"
          "         'SZ-' || extract(year FROM d) || '/' || to_char(g, 'FM0000000'),\n"
          "         1 + g / 4,\n"
          "         s,\n"
          "         pg_temp.status_response(g, s, d + t)\n"
          "  FROM (SELECT g,\n"
          "               date '2019-01-01' + (g::bigint * 2190 / " + n + ")::int AS d,\n"
          "               time '07:00' + make_interval(secs => (g::bigint * 37 % 39600)::float8) AS t,\n"
          "               CASE WHEN g % 20 < 16 THEN 'DONE' WHEN g % 20 < 18 THEN 'ABORTED'\n"
          "                    WHEN g % 20 = 18 THEN 'RECEIVED' ELSE 'PROCESSING' END AS s\n"
          "        FROM generate_series(1, " + n + ") g) generated;\n";
}

} // namespace

void fillSubmissions(const TestCluster& cluster, int rows)
{
    cluster.superuserExec(fillSql(rows));
    // Sets the hint bits and the statistics now, so the first measured scan writes nothing.
    cluster.superuserExec("VACUUM ANALYZE tovra_2007_kliens_info");
    cluster.superuserExec("VACUUM ANALYZE tovra_2007_nav_szamla_kuldes");
}
