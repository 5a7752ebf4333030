-- Demo data for Verolita: client records, a year of invoice submissions with the tax authority's
-- status answers, and the sending program's error log. Load into an empty database after schema.sql.
-- Deterministic: every value is derived from a row number, so each load gives the same rows.
SET client_encoding = 'UTF8';
BEGIN;

-- A tax number xxxxxxxx-y-zz; the 8th digit of the core checks the first seven
-- (weights 9,7,3,1,9,7,3, weighted sum of all eight divisible by 10).
CREATE FUNCTION pg_temp.adoszam(seed bigint, vat int, county int) RETURNS text
LANGUAGE sql IMMUTABLE AS $$
  SELECT d || ((10 - (9 * substr(d, 1, 1)::int + 7 * substr(d, 2, 1)::int + 3 * substr(d, 3, 1)::int
                      + substr(d, 4, 1)::int + 9 * substr(d, 5, 1)::int + 7 * substr(d, 6, 1)::int
                      + 3 * substr(d, 7, 1)::int) % 10) % 10)::text
         || '-' || vat || '-' || lpad(county::text, 2, '0')
    FROM (SELECT lpad((1000000 + seed % 9000000)::text, 7, '0') AS d) s
$$;

-- One indented line of pretty-printed XML.
CREATE FUNCTION pg_temp.ln(depth int, body text) RETURNS text
LANGUAGE sql IMMUTABLE AS $$ SELECT repeat('    ', depth) || body $$;

CREATE TEMP TABLE demo_kliens (
    n       int PRIMARY KEY,
    nev     text NOT NULL,   -- current name
    regi    text[] NOT NULL, -- earlier names of the same taxpayer, oldest first
    vat     int NOT NULL,
    county  int NOT NULL,
    minta   int NOT NULL     -- invoice numbering style
);

INSERT INTO demo_kliens VALUES
 ( 1, 'Őrszentmiklósi Gépjavító Kft.',          '{"Orszentmiklosi Gepjavito Kft.","Őrszentmiklósi Gépjavító Bt."}', 2, 13, 1),
 ( 2, 'Békéscsabai Sütőipari Zrt.',             '{"Békéscsabai Sütőipari Kft."}',                                    2,  4, 2),
 ( 3, 'Tiszaújvárosi Fémszerkezet Kft.',        '{}',                                                                 2,  5, 3),
 ( 4, 'Győri Fűtéstechnika Bt.',                '{"GYORI FUTESTECHNIKA BT"}',                                         3,  8, 4),
 ( 5, 'Kecskeméti Gyümölcsfeldolgozó Kft.',     '{}',                                                                 2,  3, 5),
 ( 6, 'Szekszárdi Borház Kft.',                 '{"Szekszárdi Borház és Pince Kft.","Szekszardi Borhaz Kft."}',       2, 17, 6),
 ( 7, 'Zalaegerszegi Útépítő Zrt.',             '{}',                                                                 2, 20, 1),
 ( 8, 'Nyíregyházi Mezőgép Kft.',               '{"Nyíregyházi Mezőgép Bt."}',                                        2, 15, 7),
 ( 9, 'Pécsi Könyvelőiroda Bt.',                '{}',                                                                 3,  2, 8),
 (10, 'Hódmezővásárhelyi Kerámia Kft.',         '{}',                                                                 2,  6, 2),
 (11, 'Debreceni Épületgépész Kft.',            '{"Debreceni Epuletgepesz Kft."}',                                    2,  9, 3),
 (12, 'Soproni Faipari Bt.',                    '{}',                                                                 1,  8, 4),
 (13, 'Miskolci Acélszerkezet Zrt.',            '{"Miskolci Acélszerkezet Kft."}',                                   2,  5, 5),
 (14, 'Szolnoki Szállítmányozó Kft.',           '{}',                                                                 2, 16, 6),
 (15, 'Egri Pincészet Bt.',                     '{}',                                                                 3, 10, 7),
 (16, 'Veszprémi Nyomdaipari Kft.',             '{"Veszprémi Nyomda Kft."}',                                          2, 19, 8),
 (17, 'Kaposvári Húsüzem Zrt.',                 '{}',                                                                 2, 14, 1),
 (18, 'Székesfehérvári Autóalkatrész Kft.',     '{}',                                                                 2,  7, 2),
 (19, 'Tatabányai Villamosszerelő Bt.',         '{"Tatabányai Villanyszerelő Bt."}',                                  3, 11, 3),
 (20, 'Érdi Kertépítő Kft.',                    '{}',                                                                 2, 13, 4),
 (21, 'Gödöllői Informatikai Szolgáltató Kft.', '{}',                                                                 2, 13, 5),
 (22, 'Dunaújvárosi Hegesztőüzem Kft.',         '{"Dunaujvarosi Hegesztouzem Kft."}',                                 2,  7, 6),
 (23, 'Szombathelyi Bútorgyártó Bt.',           '{}',                                                                 1, 18, 7),
 (24, 'Salgótarjáni Üveggyár Zrt.',             '{"Salgótarjáni Öblösüveggyár Zrt."}',                                2, 12, 8),
 (25, 'Budaörsi Logisztikai Központ Kft.',      '{}',                                                                 4, 13, 1),
 (26, 'Óbudai Ékszerész Bt.',                   '{}',                                                                 3, 41, 2),
 (27, 'Újpesti Csőszerelő Kft.',                '{"Újpesti Csőszerelő és Gázkészülék-javító Kft."}',                  2, 41, 3),
 (28, 'Kőbányai Sörkereskedés Bt.',             '{}',                                                                 2, 42, 4),
 (29, 'Zuglói Fogtechnikai Labor Kft.',         '{}',                                                                 1, 42, 5),
 (30, 'Ferencvárosi Élelmiszer-nagykereskedelmi és Szolgáltató Zrt.', '{"Ferencvárosi Élelmiszer-nagykereskedés Zrt."}', 2, 44, 6),
 (31, 'Mosonmagyaróvári Tejüzem Kft.',          '{}',                                                                 2,  8, 7),
 (32, 'Bajai Halfeldolgozó Kft.',               '{}',                                                                 2,  3, 8),
 (33, 'Gyöngyösi Szőlőbirtok Bt.',              '{"Gyongyosi Szolobirtok Bt."}',                                      3, 10, 1),
 (34, 'Jászberényi Hűtőgépszerviz Kft.',        '{}',                                                                 2, 16, 2),
 (35, 'Törökszentmiklósi Gabonatároló Zrt.',    '{}',                                                                 2, 16, 3),
 (36, 'Ózdi Öntöde Kft.',                       '{"Ózdi Öntöde és Gépgyártó Kft."}',                                  2,  5, 4),
 (37, 'Esztergomi Építőanyag-kereskedés Bt.',   '{}',                                                                 2, 11, 5),
 (38, 'Siófoki Üdülőszolgáltató Kft.',          '{}',                                                                 2, 14, 6),
 (39, 'Hatvani Cukrászda Bt.',                  '{"Hatvani Cukrászda és Kávézó Bt."}',                                3, 10, 7),
 (40, 'Kiskunfélegyházi Szikvízüzem Bt.',       '{}',                                                                 1,  3, 8),
 (41, 'Makói Hagymakereskedő Kft.',             '{}',                                                                 2,  6, 1),
 (42, 'Balassagyarmati Asztalosüzem Bt.',       '{"Balassagyarmati Asztalosüzem Bt. v.a."}',                          3, 12, 2),
 (43, 'Kovács Ödön egyéni vállalkozó',          '{"Kovács Ödön e.v."}',                                               3, 33, 3),
 (44, 'Szűcs Írisz egyéni vállalkozó',          '{}',                                                                 1, 27, 4);

ALTER TABLE demo_kliens ADD COLUMN adoszam text;
UPDATE demo_kliens SET adoszam = pg_temp.adoszam(2314159 + n * 1379311, vat, county);

-- Client records as the sending program collected them over the years: older names first,
-- interleaved across taxpayers, the current name last, so the highest kod holds it.
INSERT INTO tovra_2007_kliens_info (adoszam, nev)
SELECT adoszam, nev
  FROM (SELECT k.adoszam, r.nev, r.ord AS round, k.n
          FROM demo_kliens k, unnest(k.regi) WITH ORDINALITY AS r(nev, ord)
        UNION ALL
        SELECT k.adoszam, k.nev, 10, k.n FROM demo_kliens k
        UNION ALL  -- a second, identical record from a later re-import
        SELECT k.adoszam, k.nev, 11, k.n FROM demo_kliens k WHERE k.n % 5 = 0) all_records
 ORDER BY round, (n * 7) % 44, n;

-- Invoice numbers in the numbering style of each issuer.
CREATE FUNCTION pg_temp.szamlaszam(minta int, ts timestamp, seq int) RETURNS text
LANGUAGE sql IMMUTABLE AS $$
  SELECT CASE minta
           WHEN 1 THEN 'SZ-' || to_char(ts, 'YYYY') || '/' || lpad(seq::text, 6, '0')
           WHEN 2 THEN 'E' || to_char(ts, 'YYYY') || '-' || lpad(seq::text, 5, '0')
           WHEN 3 THEN to_char(ts, 'YYYY') || '/' || lpad(seq::text, 4, '0')
           WHEN 4 THEN 'VSZ-' || to_char(ts, 'YY') || '-' || lpad(seq::text, 5, '0')
           WHEN 5 THEN 'KSZ/' || to_char(ts, 'YYYY') || '/' || lpad(seq::text, 3, '0')
           WHEN 6 THEN 'INV-' || to_char(ts, 'YYYY') || '-' || lpad(seq::text, 6, '0')
           WHEN 7 THEN lpad(seq::text, 6, '0') || '/' || to_char(ts, 'YYYY')
           ELSE 'SZLA-' || to_char(ts, 'YYYY') || '-' || to_char(ts, 'MM') || '-' || lpad(seq::text, 4, '0')
         END
$$;

-- Working days of 2024 (weekends and public holidays off).
CREATE TEMP TABLE demo_munkanap AS
SELECT d::date AS nap, row_number() OVER (ORDER BY d)::int AS sorszam
  FROM generate_series(date '2024-01-02', date '2024-12-31', interval '1 day') d
 WHERE extract(isodow FROM d) < 6
   AND d::date NOT IN ('2024-03-15', '2024-03-29', '2024-04-01', '2024-05-01', '2024-05-20',
                       '2024-08-20', '2024-10-23', '2024-11-01', '2024-12-24', '2024-12-25', '2024-12-26');

-- One row per submission, in the order the sending program wrote them.
CREATE TEMP TABLE demo_kuldes AS
WITH sor AS (
  SELECT n, 1 + ((n - 1) * 245) / 360 AS munkanap FROM generate_series(1, 360) n
), idopont AS (
  SELECT s.n, m.nap + time '07:35' + (s.n - min(s.n) OVER (PARTITION BY s.munkanap)) * interval '3 hours 50 minutes'
             + ((s.n * 7919) % 12600) * interval '1 second' AS ts
    FROM sor s JOIN demo_munkanap m ON m.sorszam = s.munkanap
), fajta AS (
  SELECT n, ts,
         CASE
           WHEN n = 1 THEN 'warn'
           WHEN n > 352 THEN (ARRAY['processing', 'received', 'saved', 'received_null',
                                    'processing', 'done', 'received', 'processing'])[n - 352]
           WHEN (n * 37 + 11) % 100 < 50 THEN 'done'
           WHEN (n * 37 + 11) % 100 < 64 THEN 'warn'
           WHEN (n * 37 + 11) % 100 < 74 THEN 'schema'
           WHEN (n * 37 + 11) % 100 < 80 THEN 'business'
           WHEN (n * 37 + 11) % 100 < 86 THEN 'batch'
           WHEN (n * 37 + 11) % 100 < 92 THEN 'processing'
           WHEN (n * 37 + 11) % 100 < 94 THEN 'saved'
           WHEN (n * 37 + 11) % 100 < 97 THEN 'auth_error'
           ELSE 'received_null'
         END AS fajta,
         CASE WHEN n % 53 = 0 THEN NULL ELSE 1 + (n * 17 + n / 7) % 44 END AS kliens
    FROM idopont
)
SELECT f.n, f.ts, f.fajta, f.kliens,
       COALESCE(k.adoszam, pg_temp.adoszam(8765431 + f.n * 104729, 2, 1 + f.n % 19 + 1)) AS adoszam,
       pg_temp.szamlaszam(COALESCE(k.minta, 1 + f.n % 8), f.ts,
                          (100 + COALESCE(f.kliens, f.n) * 37 % 900 + row_number() OVER (PARTITION BY f.kliens ORDER BY f.n))::int) AS szamla,
       CASE
         WHEN f.fajta = 'received_null' THEN NULL
         WHEN f.n % 16 = 5 AND f.fajta IN ('done', 'warn', 'schema', 'business', 'batch')
           THEN date_trunc('day', f.ts) + interval '1 day'  -- the nightly re-query
         ELSE f.ts + (40 + (f.n * 131) % 1100) * interval '1 second'
       END AS query_ts,
       CASE (f.n * 13) % 40 WHEN 0 THEN 'line' WHEN 1 THEN 'line'
         ELSE CASE WHEN (f.n * 13) % 40 < 10 THEN 'crlf' ELSE 'lf' END
       END AS forma
  FROM fajta f LEFT JOIN demo_kliens k ON k.n = f.kliens;

-- The invoice `plus` places after `szamla` in the same numbering: its serial part counted on.
CREATE FUNCTION pg_temp.kovetkezo(szamla text, plus int) RETURNS text
LANGUAGE sql IMMUTABLE AS $$
  SELECT CASE WHEN plus = 0 THEN szamla
              WHEN szamla ~ '^[0-9]{6}/[0-9]{4}$'  -- serial first, year last
                THEN lpad((split_part(szamla, '/', 1)::int + plus)::text, length(split_part(szamla, '/', 1)), '0')
                     || '/' || split_part(szamla, '/', 2)
              ELSE regexp_replace(szamla, '[0-9]+$', '')
                   || lpad((substring(szamla FROM '[0-9]+$')::int + plus)::text, length(substring(szamla FROM '[0-9]+$')), '0')
         END
$$;

-- The <software> block the sending program identifies itself with.
CREATE FUNCTION pg_temp.software(depth int, prefix text) RETURNS text[]
LANGUAGE sql IMMUTABLE AS $$
  SELECT ARRAY[
    pg_temp.ln(depth, '<' || prefix || 'software>'),
    pg_temp.ln(depth + 1, '<' || prefix || 'softwareId>HU26051130TOVRA207</' || prefix || 'softwareId>'),
    pg_temp.ln(depth + 1, '<' || prefix || 'softwareName>Tovra számlaküldő</' || prefix || 'softwareName>'),
    pg_temp.ln(depth + 1, '<' || prefix || 'softwareOperation>LOCAL_SOFTWARE</' || prefix || 'softwareOperation>'),
    pg_temp.ln(depth + 1, '<' || prefix || 'softwareMainVersion>2007.9</' || prefix || 'softwareMainVersion>'),
    pg_temp.ln(depth + 1, '<' || prefix || 'softwareDevName>Tovra Szoftverház Kft.</' || prefix || 'softwareDevName>'),
    pg_temp.ln(depth + 1, '<' || prefix || 'softwareDevContact>ugyfelszolgalat@tovra.example</' || prefix || 'softwareDevContact>'),
    pg_temp.ln(depth + 1, '<' || prefix || 'softwareDevCountryCode>HU</' || prefix || 'softwareDevCountryCode>'),
    pg_temp.ln(depth + 1, '<' || prefix || 'softwareDevTaxNumber>26051130-2-13</' || prefix || 'softwareDevTaxNumber>'),
    pg_temp.ln(depth, '</' || prefix || 'software>')]
$$;

CREATE FUNCTION pg_temp.header(depth int, prefix text, n int, qts timestamp) RETURNS text[]
LANGUAGE sql IMMUTABLE AS $$
  SELECT ARRAY[
    pg_temp.ln(depth, '<' || prefix || 'header>'),
    pg_temp.ln(depth + 1, '<' || prefix || 'requestId>TVR' || to_char(qts, 'YYYYMMDDHH24MISS') || lpad(n::text, 5, '0')
                          || '</' || prefix || 'requestId>'),
    pg_temp.ln(depth + 1, '<' || prefix || 'timestamp>'
                          || to_char((qts AT TIME ZONE 'Europe/Budapest') AT TIME ZONE 'UTC'
                                     + (n * 379 % 1000) * interval '1 millisecond', 'YYYY-MM-DD"T"HH24:MI:SS.MS"Z"')
                          || '</' || prefix || 'timestamp>'),
    pg_temp.ln(depth + 1, '<' || prefix || 'requestVersion>3.0</' || prefix || 'requestVersion>'),
    pg_temp.ln(depth + 1, '<' || prefix || 'headerVersion>1.0</' || prefix || 'headerVersion>'),
    pg_temp.ln(depth, '</' || prefix || 'header>')]
$$;

-- One business validation message (WARN, INFO or blocking ERROR) of an invoice.
CREATE FUNCTION pg_temp.uzleti(depth int, kod int, n int, szamla text, vevo text) RETURNS text[]
LANGUAGE plpgsql IMMUTABLE AS $$
DECLARE
  szint text; hibakod text; uzenet text; utvonal text; ertek text; sor int;
BEGIN
  CASE kod
    WHEN 1 THEN
      szint := 'WARN'; hibakod := 'INCORRECT_HEAD_DATA_CUSTOMER_TAX_NUMBER';
      uzenet := 'A vevő adószáma nem szerepel az adózók nyilvántartásában.';
      utvonal := 'InvoiceData/invoiceMain/invoice/invoiceHead/customerInfo/customerVatData/customerTaxNumber/taxpayerId';
      ertek := left(vevo, 8);
    WHEN 2 THEN
      szint := 'WARN'; hibakod := 'INCORRECT_LINE_CALCULATION_VAT_AMOUNT';
      uzenet := 'A tétel áfaösszege eltér a nettó érték és az áfakulcs szorzatától.';
      utvonal := 'InvoiceData/invoiceMain/invoice/invoiceLines/line/lineAmountsNormal/lineVatData/lineVatAmount';
      ertek := to_char(1000 + (n * 7717) % 250000 + (n % 100) / 100.0, 'FM9999990.00'); sor := 1 + n % 6;
    WHEN 3 THEN
      szint := 'WARN'; hibakod := 'INCORRECT_SUMMARY_CALCULATION_INVOICE_GROSS_AMOUNT';
      uzenet := 'A számla bruttó végösszege nem egyezik a tételek bruttó értékeinek összegével.';
      utvonal := 'InvoiceData/invoiceMain/invoice/invoiceSummary/summaryGrossData/invoiceGrossAmount';
      ertek := to_char(25000 + (n * 104723) % 4000000, 'FM99999990');
    WHEN 4 THEN
      szint := 'INFO'; hibakod := 'INCORRECT_DATE_INVOICE_DELIVERY_DATE_LATE';
      uzenet := 'A teljesítés dátuma későbbi, mint a számla kiállításának dátuma.';
      utvonal := 'InvoiceData/invoiceMain/invoice/invoiceHead/invoiceDetail/invoiceDeliveryDate';
      ertek := '2024-' || lpad((1 + n % 12)::text, 2, '0') || '-' || lpad((1 + n % 28)::text, 2, '0');
    WHEN 5 THEN
      szint := 'INFO'; hibakod := 'INCORRECT_PRODUCT_CODE_VALUE';
      uzenet := 'A termékkód értéke nem felel meg a vámtarifaszám szokásos formájának.';
      utvonal := 'InvoiceData/invoiceMain/invoice/invoiceLines/line/productCodes/productCode/productCodeValue';
      ertek := (84000000 + (n * 9173) % 999999)::text; sor := 1 + n % 4;
    WHEN 6 THEN
      szint := 'ERROR'; hibakod := 'INVOICE_NUMBER_NOT_UNIQUE';
      uzenet := 'Ezzel a számlaszámmal korábban már érkezett adatszolgáltatás.';
      utvonal := 'InvoiceData/invoiceNumber';
      ertek := szamla;
    WHEN 7 THEN
      szint := 'ERROR'; hibakod := 'INVALID_INVOICE_REFERENCE';
      uzenet := 'A módosító számla olyan eredeti számlára hivatkozik, amelyről nem érkezett adatszolgáltatás.';
      utvonal := 'InvoiceData/invoiceMain/invoice/invoiceReference/originalInvoiceNumber';
      ertek := regexp_replace(szamla, '2024', '2023');
    ELSE
      szint := 'ERROR'; hibakod := 'INCORRECT_COUNTY_CODE';
      uzenet := 'A vevő adószámában szereplő megyekód nem létezik.';
      utvonal := 'InvoiceData/invoiceMain/invoice/invoiceHead/customerInfo/customerVatData/customerTaxNumber/countyCode';
      ertek := '00';
  END CASE;
  RETURN ARRAY[
    pg_temp.ln(depth, '<businessValidationMessages>'),
    pg_temp.ln(depth + 1, '<validationResultCode>' || szint || '</validationResultCode>'),
    pg_temp.ln(depth + 1, '<validationErrorCode>' || hibakod || '</validationErrorCode>'),
    pg_temp.ln(depth + 1, '<message>' || uzenet || '</message>'),
    pg_temp.ln(depth + 1, '<pointer>'),
    pg_temp.ln(depth + 2, '<tag>' || utvonal || '</tag>'),
    pg_temp.ln(depth + 2, '<value>' || ertek || '</value>')]
    || CASE WHEN sor IS NULL THEN ARRAY[]::text[] ELSE ARRAY[pg_temp.ln(depth + 2, '<line>' || sor || '</line>')] END
    || ARRAY[
    pg_temp.ln(depth + 1, '</pointer>'),
    pg_temp.ln(depth, '</businessValidationMessages>')];
END
$$;

-- A schema violation found by the authority's asynchronous technical check.
CREATE FUNCTION pg_temp.technikai(depth int, kod int, n int) RETURNS text[]
LANGUAGE sql IMMUTABLE AS $$
  SELECT ARRAY[
    pg_temp.ln(depth, '<technicalValidationMessages>'),
    pg_temp.ln(depth + 1, '<ns2:validationResultCode>ERROR</ns2:validationResultCode>'),
    pg_temp.ln(depth + 1, '<ns2:validationErrorCode>SCHEMA_VIOLATION</ns2:validationErrorCode>'),
    pg_temp.ln(depth + 1, '<ns2:message>XML contains on line: [1] and column: [' || (800 + (n * 331) % 4000)
      || '] error: [' || CASE kod % 4
        WHEN 0 THEN 'cvc-pattern-valid: Value ''' || (1000000 + (n * 7393) % 8999999)
                    || ''' is not facet-valid with respect to pattern ''[0-9]{8}'' for type ''TaxpayerIdType''.'
        WHEN 1 THEN 'cvc-datatype-valid.1.2.1: ''2024.' || lpad((1 + n % 12)::text, 2, '0') || '.'
                    || lpad((1 + n % 28)::text, 2, '0') || ''' is not a valid value for ''date''.'
        WHEN 2 THEN 'cvc-minLength-valid: Value '''' with length = ''0'' is not facet-valid with respect to minLength ''1'''
                    || ' for type ''SimpleText255NotBlankType''.'
        ELSE 'cvc-complex-type.2.4.b: The content of element ''lineAmountsNormal'' is not complete. One of '
             || '''{"http://schemas.nav.gov.hu/OSA/3.0/data":lineVatRate}'' is expected.'
      END || ']</ns2:message>'),
    pg_temp.ln(depth, '</technicalValidationMessages>')]
$$;

-- The status answer, pretty-printed with LF line breaks.
CREATE FUNCTION pg_temp.valasz(fajta text, n int, qts timestamp, szamla text, vevo text) RETURNS text
LANGUAGE plpgsql IMMUTABLE AS $$
DECLARE
  l text[];
  eredmenyek text[] := ARRAY[]::text[];
  statusz text;
  i int;
BEGIN
  IF fajta = 'received_null' THEN
    RETURN NULL;
  END IF;
  l := ARRAY['<?xml version="1.0" encoding="UTF-8" standalone="yes"?>'];
  IF fajta = 'auth_error' THEN
    l := l || '<ns2:GeneralErrorResponse xmlns="http://schemas.nav.gov.hu/NTCA/1.0/common" xmlns:ns2="http://schemas.nav.gov.hu/OSA/3.0/api" xmlns:ns3="http://schemas.nav.gov.hu/OSA/3.0/base" xmlns:ns4="http://schemas.nav.gov.hu/OSA/3.0/data">'::text
           || pg_temp.header(1, '', n, qts)
           || ARRAY[pg_temp.ln(1, '<result>'),
                    pg_temp.ln(2, '<funcCode>ERROR</funcCode>')]
           || CASE WHEN n % 2 = 0
                THEN ARRAY[pg_temp.ln(2, '<errorCode>INVALID_SECURITY_USER</errorCode>'),
                           pg_temp.ln(2, '<message>A technikai felhasználó azonosítása sikertelen.</message>')]
                ELSE ARRAY[pg_temp.ln(2, '<errorCode>INVALID_REQUEST_SIGNATURE</errorCode>'),
                           pg_temp.ln(2, '<message>A kérés aláírása nem egyezik a számított értékkel.</message>')]
              END
           || ARRAY[pg_temp.ln(1, '</result>')]
           || pg_temp.software(1, 'ns2:')
           || '</ns2:GeneralErrorResponse>'::text;
    RETURN array_to_string(l, E'\n');
  END IF;

  CASE fajta
    WHEN 'done' THEN statusz := 'DONE';
    WHEN 'warn' THEN statusz := 'DONE';
    WHEN 'schema' THEN statusz := 'ABORTED';
    WHEN 'business' THEN statusz := 'ABORTED';
    WHEN 'processing' THEN statusz := 'PROCESSING';
    WHEN 'saved' THEN statusz := 'SAVED';
    WHEN 'received' THEN statusz := 'RECEIVED';
    ELSE statusz := NULL;  -- batch: one result per invoice below
  END CASE;

  IF fajta = 'batch' THEN
    FOR i IN 1 .. 2 + n % 3 LOOP
      eredmenyek := eredmenyek || pg_temp.ln(2, '<processingResult>') || pg_temp.ln(3, '<index>' || i || '</index>');
      IF (i + n) % 3 = 0 THEN
        eredmenyek := eredmenyek || pg_temp.ln(3, '<invoiceStatus>ABORTED</invoiceStatus>')
                      || pg_temp.uzleti(3, 6 + (i + n) % 2, n + i, pg_temp.kovetkezo(szamla, i - 1), vevo);
      ELSIF (i + n) % 4 = 1 THEN
        eredmenyek := eredmenyek || pg_temp.ln(3, '<invoiceStatus>DONE</invoiceStatus>')
                      || pg_temp.uzleti(3, 1 + (n + i) % 5, n + i, pg_temp.kovetkezo(szamla, i - 1), vevo);
      ELSE
        eredmenyek := eredmenyek || pg_temp.ln(3, '<invoiceStatus>DONE</invoiceStatus>');
      END IF;
      eredmenyek := eredmenyek || pg_temp.ln(3, '<compressedContentIndicator>false</compressedContentIndicator>')
                    || pg_temp.ln(2, '</processingResult>');
    END LOOP;
  ELSE
    eredmenyek := ARRAY[pg_temp.ln(2, '<processingResult>'),
                        pg_temp.ln(3, '<index>1</index>'),
                        pg_temp.ln(3, '<invoiceStatus>' || statusz || '</invoiceStatus>')];
    IF fajta = 'warn' THEN
      FOR i IN 0 .. n % 3 LOOP
        eredmenyek := eredmenyek || pg_temp.uzleti(3, 1 + (n + i * 2) % 5, n, szamla, vevo);
      END LOOP;
    ELSIF fajta = 'business' THEN
      eredmenyek := eredmenyek || pg_temp.uzleti(3, 6 + n % 3, n, szamla, vevo);
    ELSIF fajta = 'schema' THEN
      eredmenyek := eredmenyek || pg_temp.technikai(3, n, n);
      IF n % 3 = 0 THEN
        eredmenyek := eredmenyek || pg_temp.technikai(3, n + 1, n + 7);
      END IF;
    END IF;
    eredmenyek := eredmenyek || pg_temp.ln(3, '<compressedContentIndicator>false</compressedContentIndicator>')
                  || pg_temp.ln(2, '</processingResult>');
  END IF;

  l := l || '<QueryTransactionStatusResponse xmlns="http://schemas.nav.gov.hu/OSA/3.0/api" xmlns:ns2="http://schemas.nav.gov.hu/NTCA/1.0/common" xmlns:ns3="http://schemas.nav.gov.hu/OSA/3.0/base" xmlns:ns4="http://schemas.nav.gov.hu/OSA/3.0/data">'::text
         || pg_temp.header(1, 'ns2:', n, qts)
         || ARRAY[pg_temp.ln(1, '<ns2:result>'), pg_temp.ln(2, '<ns2:funcCode>OK</ns2:funcCode>'), pg_temp.ln(1, '</ns2:result>')]
         || pg_temp.software(1, '')
         || pg_temp.ln(1, '<processingResults>')
         || eredmenyek
         || pg_temp.ln(2, '<originalRequestVersion>3.0</originalRequestVersion>')
         || pg_temp.ln(1, '</processingResults>')
         || '</QueryTransactionStatusResponse>'::text;
  RETURN array_to_string(l, E'\n');
END
$$;

INSERT INTO tovra_2007_nav_szamla_kuldes
       (adoszam, letrejott_datum, letrejott_ido, query_timestamp, bizonylatszam, fej_kod, invoice_status, inv_stat_response)
SELECT k.adoszam, k.ts::date, k.ts::time, k.query_ts, k.szamla,
       41000 + k.n * 3 + k.n % 3,
       CASE k.fajta
         WHEN 'done' THEN 'DONE' WHEN 'warn' THEN 'DONE'
         WHEN 'schema' THEN 'ABORTED' WHEN 'business' THEN 'ABORTED'
         WHEN 'batch' THEN CASE WHEN (1 + k.n) % 3 = 0 THEN 'ABORTED' ELSE 'DONE' END
         WHEN 'processing' THEN 'PROCESSING' WHEN 'saved' THEN 'SAVED'
         ELSE 'RECEIVED'
       END,
       CASE k.forma
         WHEN 'line' THEN regexp_replace(v.xml, E'\n *', '', 'g')   -- stored as the raw body came
         WHEN 'crlf' THEN replace(v.xml, E'\n', E'\r\n')
         ELSE v.xml
       END
  FROM demo_kuldes k
 CROSS JOIN LATERAL (SELECT pg_temp.valasz(k.fajta, k.n, k.query_ts, k.szamla,
                                           (SELECT adoszam FROM demo_kliens WHERE n = 1 + (k.n * 5) % 44)) AS xml) v
 ORDER BY k.n;

-- The invoice data as the sending program encodes it into a manageInvoice request.
CREATE FUNCTION pg_temp.szamla_xml(n int, szamla text, elado text, vevo text, ts timestamp) RETURNS text
LANGUAGE sql IMMUTABLE AS $$
  SELECT '<?xml version="1.0" encoding="UTF-8"?><InvoiceData xmlns="http://schemas.nav.gov.hu/OSA/3.0/data" '
      || 'xmlns:base="http://schemas.nav.gov.hu/OSA/3.0/base"><invoiceNumber>' || szamla || '</invoiceNumber>'
      || '<invoiceIssueDate>' || to_char(ts, 'YYYY-MM-DD') || '</invoiceIssueDate><completenessIndicator>false'
      || '</completenessIndicator><invoiceMain><invoice><invoiceHead><supplierInfo><supplierTaxNumber><base:taxpayerId>'
      || left(elado, 8) || '</base:taxpayerId><base:vatCode>' || substr(elado, 10, 1) || '</base:vatCode><base:countyCode>'
      || right(elado, 2) || '</base:countyCode></supplierTaxNumber><supplierName>Demó Szállító</supplierName>'
      || '<supplierAddress><base:simpleAddress><base:countryCode>HU</base:countryCode><base:postalCode>2040</base:postalCode>'
      || '<base:city>Budaörs</base:city><base:additionalAddressDetail>Szabadság út ' || (n % 120 + 1)
      || '.</base:additionalAddressDetail></base:simpleAddress></supplierAddress></supplierInfo><customerInfo>'
      || '<customerVatStatus>DOMESTIC</customerVatStatus><customerVatData><customerTaxNumber><base:taxpayerId>'
      || left(vevo, 8) || '</base:taxpayerId></customerTaxNumber></customerVatData></customerInfo><invoiceDetail>'
      || '<invoiceCategory>NORMAL</invoiceCategory><invoiceDeliveryDate>' || to_char(ts, 'YYYY-MM-DD')
      || '</invoiceDeliveryDate><currencyCode>HUF</currencyCode><exchangeRate>1</exchangeRate>'
      || '<invoiceAppearance>PAPER</invoiceAppearance></invoiceDetail></invoiceHead><invoiceLines>'
      || '<mergedItemIndicator>false</mergedItemIndicator><line><lineNumber>1</lineNumber>'
      || '<lineDescription>Javítási munkadíj, ' || (n % 9 + 2) || ' óra</lineDescription><quantity>' || (n % 9 + 2)
      || '</quantity><unitOfMeasure>HOUR</unitOfMeasure><unitPrice>12500</unitPrice><lineAmountsNormal>'
      || '<lineNetAmountData><lineNetAmount>' || (n % 9 + 2) * 12500 || '</lineNetAmount><lineNetAmountHUF>'
      || (n % 9 + 2) * 12500 || '</lineNetAmountHUF></lineNetAmountData><lineVatRate><vatPercentage>0.27'
      || '</vatPercentage></lineVatRate></lineAmountsNormal></line></invoiceLines></invoice></invoiceMain></InvoiceData>'
$$;

-- Error texts as the sending program writes them: several lines, Windows line breaks.
CREATE FUNCTION pg_temp.hiba(fajta int, n int, adoszam text, nev text, szamla text, ts timestamp) RETURNS text
LANGUAGE plpgsql IMMUTABLE AS $$
DECLARE
  t text;
  i int;
BEGIN
  CASE fajta
    WHEN 0 THEN
      t := 'Hiba a NAV Online Számla szolgáltatás hívásakor (manageInvoice).' || E'\n'
        || 'Végpont: https://api.onlineszamla.nav.gov.hu/invoiceService/v3/manageInvoice' || E'\n'
        || 'Számla: ' || szamla || E'\n'
        || 'Kivétel: EIdReadTimeout' || E'\n'
        || 'Üzenet: Read timed out.' || E'\n'
        || 'A szolgáltatás 30000 ms alatt nem válaszolt. A küldést a program 5 perc múlva megismétli (' || (1 + n % 4) || '/5. kísérlet).';
    WHEN 1 THEN
      t := 'A tokenExchange kérés nem sikerült, a számla nem került beküldésre.' || E'\n'
        || 'Végpont: https://api.onlineszamla.nav.gov.hu/invoiceService/v3/tokenExchange' || E'\n'
        || 'Socket Error # 10054' || E'\n'
        || 'Connection reset by peer.' || E'\n'
        || 'Ellenőrizze az internetkapcsolatot és a tűzfal beállításait (kimenő 443-as port)!';
    WHEN 2 THEN
      t := 'Hiba a biztonságos kapcsolat felépítésekor.' || E'\n'
        || 'Error connecting with SSL.' || E'\n'
        || 'error:0A000410:SSL routines::sslv3 alert handshake failure' || E'\n'
        || 'Használt könyvtárak: libssl-3-x64.dll, libcrypto-3-x64.dll (3.0.13)' || E'\n'
        || 'Lehetséges ok: a gépen elavult a tanúsítványtár, vagy a TLS 1.2 ki van kapcsolva.';
    WHEN 3 THEN
      t := 'A NAV elutasította a kérést: HTTP/1.1 401 Unauthorized' || E'\n'
        || 'Adózó: ' || COALESCE(nev, '?') || ' (' || COALESCE(adoszam, '?') || ')' || E'\n'
        || 'Technikai felhasználó: ' || lower(substr(md5(n::text), 1, 15)) || E'\n'
        || 'A válasz törzse:' || E'\n'
        || '<?xml version="1.0" encoding="UTF-8" standalone="yes"?>' || E'\n'
        || '<ns2:GeneralErrorResponse xmlns="http://schemas.nav.gov.hu/NTCA/1.0/common" xmlns:ns2="http://schemas.nav.gov.hu/OSA/3.0/api">' || E'\n'
        || array_to_string(pg_temp.header(1, '', n, ts), E'\n') || E'\n'
        || '    <result>' || E'\n'
        || '        <funcCode>ERROR</funcCode>' || E'\n'
        || '        <errorCode>INVALID_SECURITY_USER</errorCode>' || E'\n'
        || '        <message>A technikai felhasználó azonosítása sikertelen.</message>' || E'\n'
        || '    </result>' || E'\n'
        || array_to_string(pg_temp.software(1, 'ns2:'), E'\n') || E'\n'
        || '</ns2:GeneralErrorResponse>' || E'\n'
        || 'Teendő: ellenőrizze a technikai felhasználó jelszavát és aláírókulcsát a NAV Online Számla felületén, '
        || 'majd írja be őket újra a Beállítások / NAV kapcsolat lapon.';
    WHEN 4 THEN
      t := 'A számla XML nem felel meg a séma előírásainak, a program nem küldte be.' || E'\n'
        || 'Számla: ' || szamla || ', adózó: ' || COALESCE(adoszam, '?') || E'\n'
        || 'Ellenőrző séma: invoiceData.xsd (3.0)' || E'\n';
      FOR i IN 1 .. 3 + n % 4 LOOP
        t := t || i || '. sor 1, oszlop ' || (400 + (n * i * 97) % 3000) || ': '
          || CASE (n + i) % 4
               WHEN 0 THEN 'cvc-pattern-valid: Value ''' || (n * i * 3) % 100 || ''' is not facet-valid with respect to pattern ''[0-9]{2}'' for type ''CountyCodeType''.'
               WHEN 1 THEN 'cvc-maxLength-valid: Value ''' || repeat('Hosszú tételmegnevezés ', 12)
                           || ''' with length = ''' || 24 * 12 || ''' is not facet-valid with respect to maxLength ''255'' for type ''SimpleText512NotBlankType''.'
               WHEN 2 THEN 'cvc-enumeration-valid: Value ''ORA'' is not facet-valid with respect to enumeration ''[PIECE, KILOGRAM, TON, KWH, DAY, HOUR, MINUTE, MONTH, LITER, KILOMETER, CUBIC_METER, METER, LINEAR_METER, CARTON, PACK, OWN]''. It must be a value from the enumeration.'
               ELSE 'cvc-type.3.1.3: The value ''27%'' of element ''vatPercentage'' is not valid.'
             END || E'\n';
      END LOOP;
      t := t || 'Javítsa a számlát a számlázó modulban, majd indítsa újra a beküldést.';
    WHEN 5 THEN
      t := 'Adatbázis hiba a beküldés állapotának mentésekor.' || E'\n'
        || 'SQL Error: ERROR:  deadlock detected' || E'\n'
        || 'DETAIL:  Process ' || (3000 + n * 17 % 5000) || ' waits for ShareLock on transaction ' || (880000 + n * 131)
        || '; blocked by process ' || (3000 + n * 23 % 5000) || '.' || E'\n'
        || 'Process ' || (3000 + n * 23 % 5000) || ' waits for ShareLock on transaction ' || (880000 + n * 137)
        || '; blocked by process ' || (3000 + n * 17 % 5000) || '.' || E'\n'
        || 'HINT:  See server log for query details.' || E'\n'
        || 'CONTEXT:  while updating tuple (' || n * 3 || ',' || n % 40 || ') in relation "tovra_2007_nav_szamla_kuldes"' || E'\n'
        || 'Utasítás: UPDATE tovra_2007_nav_szamla_kuldes SET invoice_status = :status, query_timestamp = :ts WHERE kod = :kod';
    WHEN 6 THEN
      t := 'Access violation at address 00' || upper(substr(md5('av' || n), 1, 6)) || ' in module ''Tovra2007.exe''. Read of address 00000000.' || E'\n'
        || 'Kivétel osztálya: EAccessViolation' || E'\n'
        || 'Művelet: státuszlekérdezés (queryTransactionStatus), számla: ' || szamla || E'\n'
        || 'Hívási lánc:' || E'\n';
      FOR i IN 1 .. 14 LOOP
        t := t || '  [00' || upper(substr(md5('frame' || n || '-' || i), 1, 6)) || '] '
          || (ARRAY['NavKuldo.TNavKuldo.StatuszLekerdezes', 'NavKuldo.TNavKuldo.ValaszFeldolgozas', 'XmlSeged.TXmlOlvaso.Csomopont',
                    'XmlSeged.TXmlOlvaso.Ertek', 'Adatmodul.TAdatmodul.StatuszMentes', 'ZAbstractDataset.TZAbstractDataset.Post',
                    'Classes.TThread.Synchronize', 'Forms.TApplication.HandleMessage', 'Forms.TApplication.Run',
                    'NavKuldo.TNavKuldo.Idozito', 'ExtCtrls.TTimer.Timer', 'Controls.TWinControl.WndProc',
                    'System.@HandleAnyException', 'Tovra2007.Tovra2007'])[i]
          || ' (Line ' || (100 + (n * i * 37) % 2400) || ')' || E'\n';
      END LOOP;
      t := t || 'A program a hiba után folytatja a következő számla beküldésével.';
    ELSE
      t := 'A manageInvoice kérés beküldése sikertelen: HTTP/1.1 500 Internal Server Error' || E'\n'
        || 'Adózó: ' || COALESCE(nev, '?') || ' (' || COALESCE(adoszam, '?') || '), számla: ' || szamla || E'\n'
        || 'Az elküldött kérés:' || E'\n'
        || '<?xml version="1.0" encoding="UTF-8"?>' || E'\n'
        || '<ManageInvoiceRequest xmlns="http://schemas.nav.gov.hu/OSA/3.0/api" xmlns:common="http://schemas.nav.gov.hu/NTCA/1.0/common">' || E'\n'
        || array_to_string(pg_temp.header(1, 'common:', n, ts), E'\n') || E'\n'
        || '    <common:user>' || E'\n'
        || '        <common:login>' || lower(substr(md5(n::text), 1, 15)) || '</common:login>' || E'\n'
        || '        <common:passwordHash cryptoType="SHA-512">********</common:passwordHash>' || E'\n'
        || '        <common:taxNumber>' || COALESCE(left(adoszam, 8), '') || '</common:taxNumber>' || E'\n'
        || '        <common:requestSignature cryptoType="SHA3-512">********</common:requestSignature>' || E'\n'
        || '    </common:user>' || E'\n'
        || array_to_string(pg_temp.software(1, ''), E'\n') || E'\n'
        || '    <exchangeToken>' || md5('token' || n) || md5('t2' || n) || '</exchangeToken>' || E'\n'
        || '    <invoiceOperations>' || E'\n'
        || '        <compressedContent>false</compressedContent>' || E'\n'
        || '        <invoiceOperation>' || E'\n'
        || '            <index>1</index>' || E'\n'
        || '            <invoiceOperation>CREATE</invoiceOperation>' || E'\n'
        || '            <invoiceData>'
        || translate(encode(convert_to(pg_temp.szamla_xml(n, szamla, COALESCE(adoszam, '26051130-2-13'),
                                                           pg_temp.adoszam(n * 7919, 2, 13), ts), 'UTF8'), 'base64'), E'\n', '')
        || '</invoiceData>' || E'\n'
        || '        </invoiceOperation>' || E'\n'
        || '    </invoiceOperations>' || E'\n'
        || '</ManageInvoiceRequest>';
  END CASE;
  -- The log column holds 5000 characters; the sending program cuts longer texts.
  RETURN left(replace(t, E'\n', E'\r\n'), 5000);
END
$$;

-- Most entries follow a submission; a morning of outage gives a run of timeouts,
-- and the nightly status job logs at midnight.
INSERT INTO tovra_2007_nav_hiba (adoszam, esemeny_timestamp, nev, hiba)
SELECT CASE WHEN e.fajta IN (1, 2) THEN NULL ELSE k.adoszam END,
       e.ts,
       CASE WHEN e.fajta IN (1, 2) THEN NULL ELSE kl.nev END,
       pg_temp.hiba(e.fajta, e.n, k.adoszam, kl.nev, k.szamla, e.ts)
  FROM (SELECT g.n,
               CASE WHEN g.n = 1 THEN 7 ELSE (g.n * 5 + g.n / 9) % 8 END AS fajta,
               s.n AS kuldes,
               CASE WHEN g.n % 11 = 4 THEN date_trunc('day', s.ts) + interval '1 day'
                    ELSE s.ts + (2 + g.n * 13 % 50) * interval '1 second' END AS ts
          FROM generate_series(1, 46) g(n)
          JOIN demo_kuldes s ON s.n = 7 * g.n - 4 + g.n * g.n % 5
        UNION ALL
        SELECT 100 + m, 0, o.n0 - m, timestamp '2024-06-18 09:12:07' + m * interval '4 minutes 11 seconds'
          FROM generate_series(0, 5) m, (SELECT min(n) AS n0 FROM demo_kuldes WHERE ts >= '2024-06-18') o) e
  JOIN demo_kuldes k ON k.n = e.kuldes
  LEFT JOIN demo_kliens kl ON kl.n = k.kliens
 ORDER BY e.ts, e.n;

-- The rarer answers, last in the list: a pending one queried minutes before the load (the one
-- value taken from the clock, so that a fresh demo has a pending row that is not yet overdue),
-- an unknown transaction, a refused query, a rejection without a reason, and a batch whose
-- answer echoes the original request.
CREATE FUNCTION pg_temp.ritka(fajta text, n int, qts timestamp, szamla text, elado text, vevo text) RETURNS text
LANGUAGE plpgsql IMMUTABLE AS $$
DECLARE
  nyit text := '<?xml version="1.0" encoding="UTF-8" standalone="yes"?>' || E'\n'
    || '<QueryTransactionStatusResponse xmlns="http://schemas.nav.gov.hu/OSA/3.0/api" xmlns:ns2="http://schemas.nav.gov.hu/NTCA/1.0/common" xmlns:ns3="http://schemas.nav.gov.hu/OSA/3.0/base" xmlns:ns4="http://schemas.nav.gov.hu/OSA/3.0/data">';
  ok text[] := ARRAY[pg_temp.ln(1, '<ns2:result>'), pg_temp.ln(2, '<ns2:funcCode>OK</ns2:funcCode>'), pg_temp.ln(1, '</ns2:result>')];
  l text[];
BEGIN
  IF fajta = 'exception' THEN
    RETURN '<?xml version="1.0" encoding="UTF-8" standalone="yes"?>' || E'\n'
      || '<GeneralExceptionResponse xmlns="http://schemas.nav.gov.hu/NTCA/1.0/common">' || E'\n'
      || pg_temp.ln(1, '<funcCode>ERROR</funcCode>') || E'\n'
      || pg_temp.ln(1, '<errorCode>OPERATION_FAILED</errorCode>') || E'\n'
      || pg_temp.ln(1, '<message>A szolgáltatás átmenetileg nem érhető el, kérjük, próbálja újra később.</message>') || E'\n'
      || '</GeneralExceptionResponse>';
  END IF;
  l := ARRAY[nyit] || pg_temp.header(1, 'ns2:', n, qts) || ok || pg_temp.software(1, '');
  CASE fajta
    WHEN 'pending' THEN
      l := l || pg_temp.ln(1, '<processingResults>') || pg_temp.ln(2, '<processingResult>')
             || pg_temp.ln(3, '<index>1</index>') || pg_temp.ln(3, '<invoiceStatus>RECEIVED</invoiceStatus>')
             || pg_temp.ln(3, '<compressedContentIndicator>false</compressedContentIndicator>')
             || pg_temp.ln(2, '</processingResult>') || pg_temp.ln(1, '</processingResults>');
    WHEN 'duplicate' THEN
      l := l || pg_temp.ln(1, '<processingResults>') || pg_temp.ln(2, '<processingResult>')
             || pg_temp.ln(3, '<index>1</index>') || pg_temp.ln(3, '<invoiceStatus>ABORTED</invoiceStatus>')
             || pg_temp.uzleti(3, 6, n, szamla, vevo)
             || pg_temp.ln(3, '<compressedContentIndicator>false</compressedContentIndicator>')
             || pg_temp.ln(2, '</processingResult>') || pg_temp.ln(1, '</processingResults>');
    WHEN 'aborted_silent' THEN
      l := l || pg_temp.ln(1, '<processingResults>') || pg_temp.ln(2, '<processingResult>')
             || pg_temp.ln(3, '<index>1</index>') || pg_temp.ln(3, '<invoiceStatus>ABORTED</invoiceStatus>')
             || pg_temp.ln(3, '<compressedContentIndicator>false</compressedContentIndicator>')
             || pg_temp.ln(2, '</processingResult>') || pg_temp.ln(1, '</processingResults>');
    WHEN 'echo' THEN
      l := l || pg_temp.ln(1, '<processingResults>')
             || pg_temp.ln(2, '<processingResult>') || pg_temp.ln(3, '<index>1</index>')
             || pg_temp.ln(3, '<invoiceStatus>DONE</invoiceStatus>')
             || pg_temp.uzleti(3, 2, n, szamla, vevo)
             || pg_temp.ln(3, '<compressedContentIndicator>false</compressedContentIndicator>')
             || pg_temp.ln(3, '<originalRequest>' || encode(convert_to(pg_temp.szamla_xml(n, szamla, elado, vevo, qts), 'UTF8'), 'base64')
                              || '</originalRequest>')
             || pg_temp.ln(2, '</processingResult>')
             || pg_temp.ln(2, '<processingResult>') || pg_temp.ln(3, '<index>2</index>')
             || pg_temp.ln(3, '<invoiceStatus>ABORTED</invoiceStatus>')
             || pg_temp.uzleti(3, 6, n + 1, pg_temp.kovetkezo(szamla, 1), vevo)
             || pg_temp.ln(3, '<compressedContentIndicator>false</compressedContentIndicator>')
             || pg_temp.ln(2, '</processingResult>')
             || pg_temp.ln(2, '<processingResult>') || pg_temp.ln(3, '<index>3</index>')
             || pg_temp.ln(3, '<invoiceStatus>DONE</invoiceStatus>')
             || pg_temp.ln(3, '<compressedContentIndicator>false</compressedContentIndicator>')
             || pg_temp.ln(2, '</processingResult>')
             || pg_temp.ln(2, '<originalRequestVersion>3.0</originalRequestVersion>')
             || pg_temp.ln(1, '</processingResults>');
    ELSE  -- unknown: the transaction id is not the taxpayer's, so no processing results at all
      NULL;
  END CASE;
  RETURN array_to_string(l || '</QueryTransactionStatusResponse>'::text, E'\n');
END
$$;

INSERT INTO tovra_2007_nav_szamla_kuldes
       (adoszam, letrejott_datum, letrejott_ido, query_timestamp, bizonylatszam, fej_kod, invoice_status, inv_stat_response)
SELECT kl.adoszam, r.ts::date, r.ts::time, r.qts, r.szamla, 41000 + r.n * 3, r.statusz,
       pg_temp.ritka(r.fajta, r.n, r.qts, r.szamla, kl.adoszam, (SELECT adoszam FROM demo_kliens WHERE n = 1 + r.n % 44))
  FROM (VALUES
        (361, 'pending', 'RECEIVED', localtimestamp(0) - interval '12 minutes', localtimestamp(0) - interval '3 minutes', 'SZLA-2025-0901'),
        (362, 'unknown', NULL, timestamp '2024-12-30 10:04:51', timestamp '2024-12-30 10:21:07', 'SZLA-2024-12-0981'),
        (363, 'exception', NULL, timestamp '2024-12-30 11:40:19', timestamp '2024-12-30 11:52:44', 'SZLA-2024-12-0982'),
        (364, 'aborted_silent', 'ABORTED', timestamp '2024-12-30 14:02:33', timestamp '2024-12-30 14:09:58', 'SZLA-2024-12-0983'),
        (365, 'echo', 'ABORTED', timestamp '2024-12-31 09:15:02', timestamp '2024-12-31 09:31:40', 'SZLA-2024-12-0984'))
       AS r(n, fajta, statusz, ts, qts, szamla)
  JOIN demo_kliens kl ON kl.n = 1 + r.n % 44
 ORDER BY r.n;

-- An invoice sent again after its first submission succeeded: the authority refuses the second
-- as a number already reported, and the sending program records a failure.
INSERT INTO tovra_2007_nav_szamla_kuldes
       (adoszam, letrejott_datum, letrejott_ido, query_timestamp, bizonylatszam, fej_kod, invoice_status, inv_stat_response)
SELECT s.adoszam, date '2024-12-31', time '10:12:44', timestamp '2024-12-31 10:20:31', s.bizonylatszam, s.fej_kod + 1,
       'ABORTED', pg_temp.ritka('duplicate', 366, timestamp '2024-12-31 10:20:31', s.bizonylatszam, s.adoszam,
                                (SELECT adoszam FROM demo_kliens WHERE n = 7))
  FROM tovra_2007_nav_szamla_kuldes s
 WHERE s.invoice_status = 'DONE' AND s.inv_stat_response NOT LIKE '%ValidationMessages%'
   AND s.letrejott_datum >= date '2024-12-01'
 ORDER BY s.kod
 LIMIT 1;

COMMIT;
