-- The tables the invoice-sending program writes and Verolita reads.
CREATE TABLE tovra_2007_kliens_info (
    kod     serial PRIMARY KEY,
    adoszam varchar(20),
    nev     varchar(60)
);

-- The submissions list looks up each row's name by tax number, newest client record first:
-- without this index that lookup reads the whole client table once per submission.
CREATE INDEX kliens_info_adoszam_kod ON tovra_2007_kliens_info (adoszam, kod);

CREATE TABLE tovra_2007_nav_szamla_kuldes (
    kod               serial PRIMARY KEY,
    adoszam           varchar(20),
    letrejott_datum   date,
    letrejott_ido     time,
    query_timestamp   timestamp,
    bizonylatszam     varchar(30),
    fej_kod           integer,
    invoice_status    varchar(15),
    inv_stat_response text
);

CREATE TABLE tovra_2007_nav_hiba (
    kod               serial PRIMARY KEY,
    adoszam           varchar(50),
    esemeny_timestamp timestamp,
    nev               varchar(100),
    hiba              varchar(5000)
);
