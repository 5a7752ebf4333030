/*
 * Follows a query from Open to the values a program reads: the statement goes out, the result's
 * columns are matched with the declared fields by name and kind, the first row becomes current and
 * the handlers are told. Table definitions are altered before the open, because that is where a
 * wrong column must be refused. Expected values are compared as text made from the field,
 * notifications are counted by an observer, and the traffic is read from the server's log between
 * a mark and the check.
 */
#include "DbTest.h"

#include "db/DbError.h"
#include "Thrown.h"

#include <QString>

namespace {

// A field's value in the current row as one comparable text.
std::string shown(const TField& f)
{
    // Has to come first: a NULL integer reads as 0, so without this check NULL and 0 would look
    // the same.
    if (f.IsNull())
        return "NULL";
    switch (f.kind()) {
    case FieldKind::Integer: return std::to_string(f.AsInteger());
    // Strings and blobs give their bytes as they are, in the client encoding of the connection. A
    // row that sets WIN1250 therefore expects single bytes for accented letters.
    case FieldKind::String:
    case FieldKind::Blob: return f.AsBytes().toStdString();
    case FieldKind::Date: return f.AsDate().toString("yyyy-MM-dd").toStdString();
    case FieldKind::Time: return f.AsTime().toString("HH:mm:ss.zzz").toStdString();
    case FieldKind::DateTime:
        return (f.AsDate().toString("yyyy-MM-dd") + ' ' + f.AsTime().toString("HH:mm:ss.zzz")).toStdString();
    }
    // Reached only by a kind that the switch does not list.
    return {};
}

} // namespace

using QueryTest = DbTest;

// A mismatch can be refused in two places. The server rejects a statement that names a missing
// column, which arrives as SqlError with its state, while a column of the wrong kind is found by
// the query in a result that did arrive, which gives a DbError without one.
TEST_F(QueryTest, ColumnOfAnotherKindOrMissingFailsTheOpenAndLeavesItClosed)
{
    struct Row {
        const char* name;
        const char* change;
        // A pointer to a member, since the table is built before the Queries object of each row
        // exists.
        TZQuery Queries::*query;
        const char* error;      // nullptr: the open succeeds
        const char* sqlState;   // a server error's, else empty
    } rows[] = {
        {"int8 kod", "ALTER TABLE tovra_2007_nav_szamla_kuldes ALTER COLUMN kod TYPE int8", &Queries::ZQuery1,
         "ZQuery1: Type mismatch for field 'kod', expecting: Integer actual: LargeInt", ""},
        {"numeric fej_kod", "ALTER TABLE tovra_2007_nav_szamla_kuldes ALTER COLUMN fej_kod TYPE numeric(10,0)",
         &Queries::ZQuery1, "ZQuery1: Type mismatch for field 'fej_kod', expecting: Integer actual: Float", ""},
        {"varchar without length adoszam", "ALTER TABLE tovra_2007_nav_szamla_kuldes ALTER COLUMN adoszam TYPE varchar",
         &Queries::ZQuery1, "ZQuery1: Type mismatch for field 'adoszam', expecting: String actual: Memo", ""},
        {"boolean letrejott_datum",
         "ALTER TABLE tovra_2007_nav_szamla_kuldes ALTER COLUMN letrejott_datum TYPE boolean USING NULL",
         &Queries::ZQuery1, "ZQuery1: Type mismatch for field 'letrejott_datum', expecting: Date actual: Boolean", ""},
        {"varchar(n) inv_stat_response",
         "ALTER TABLE tovra_2007_nav_szamla_kuldes ALTER COLUMN inv_stat_response TYPE varchar(4000)",
         &Queries::ZQuery2, "ZQuery2: Type mismatch for field 'inv_stat_response', expecting: Blob actual: String", ""},
        {"text hiba", "ALTER TABLE tovra_2007_nav_hiba ALTER COLUMN hiba TYPE text", &Queries::ZQuery4,
         "ZQuery4: Type mismatch for field 'hiba', expecting: String actual: Memo", ""},
        {"array hiba", "ALTER TABLE tovra_2007_nav_hiba ALTER COLUMN hiba TYPE varchar(50)[] USING NULL",
         &Queries::ZQuery4, "ZQuery4: Type mismatch for field 'hiba', expecting: String actual: Memo", ""},
        {"uuid hiba reads as short text", "ALTER TABLE tovra_2007_nav_hiba ALTER COLUMN hiba TYPE uuid USING NULL",
         &Queries::ZQuery4, nullptr, ""},
        {"dropped hiba: the server refuses the statement", "ALTER TABLE tovra_2007_nav_hiba DROP COLUMN hiba",
         &Queries::ZQuery4, "SQL Error: ERROR:  column nav.hiba does not exist", "42703"},
        {"timestamp with time zone esemeny_timestamp is fine",
         "ALTER TABLE tovra_2007_nav_hiba ALTER COLUMN esemeny_timestamp TYPE timestamptz", &Queries::ZQuery3, nullptr,
         ""},
        {"int2 kod and char(n) adoszam are fine",
         "ALTER TABLE tovra_2007_nav_hiba ALTER COLUMN kod TYPE int2, ALTER COLUMN adoszam TYPE char(13)",
         &Queries::ZQuery3, nullptr, ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Each row alters the tables, so without a reset the changes of earlier rows would add up
        // and hide which one caused the error.
        cluster().resetDatabase();
        sql(row.change);
        // Only kod is named, so the insert works after every change above, the dropped column
        // included. The row it leaves gives a wrongly successful open something to scroll to.
        sql("INSERT INTO tovra_2007_nav_szamla_kuldes (kod) VALUES (1); INSERT INTO tovra_2007_nav_hiba (kod) VALUES (1)");

        TZConnection c;
        Queries qs(c);
        cluster().configure(c);
        TZQuery& query = qs.*row.query;
        int scrolls = 0;
        query.AfterScroll = [&](TZQuery&) { ++scrolls; };
        // The master queries have no parameters, and asking them for one would throw.
        if (!query.Params().empty())
            query.ParamByName("kod").setAsInteger(1);
        if (!row.error) {
            query.Open();
            EXPECT_TRUE(query.Active());
            continue;
        }
        const auto m = mark();
        try {
            query.Open();
            ADD_FAILURE() << "opened";
        } catch (const SqlError& e) {
            // Only the start is compared, as a server's message may go on with the place of the
            // error in the statement.
            EXPECT_EQ(std::string(e.what()).rfind(row.error, 0), 0u) << e.what();
            EXPECT_EQ(e.sqlState(), row.sqlState);
        } catch (const DbError& e) {
            EXPECT_STREQ(e.what(), row.error);
            EXPECT_STREQ(row.sqlState, "");
            // The statement did run before its result was refused.
            const std::vector<Sent> sent = sentSince(m);
            // The two forms cover both sorts of query: details run as an execution of a prepared
            // statement, masters as a simple statement that starts with their SELECT.
            EXPECT_TRUE(std::any_of(sent.begin(), sent.end(), [](const Sent& s) {
                return s.kind == Sent::Execute || (s.kind == Sent::Statement && s.text.rfind("SELECT nav.", 0) == 0);
            }));
        }
        // A refused open must look as if it had never happened: closed, no current row, and no
        // handler called for a row that cannot be read.
        EXPECT_FALSE(query.Active());
        EXPECT_EQ(query.RecNo(), -1);
        EXPECT_EQ(scrolls, 0);

        // With the columns back the same query opens on a new session.
        cluster().resetDatabase();
        // A detail's statement was prepared against the altered table. The new session makes it
        // prepare again, against the restored one.
        c.Disconnect();
        query.Open();
        EXPECT_TRUE(query.Active());
    }
}

// The column is missing from the statement's result, not from the table, so the server has no
// objection and the query itself must notice.
TEST_F(QueryTest, ResultWithoutAFieldsColumnFailsTheOpen)
{
    sql("INSERT INTO tovra_2007_nav_hiba (kod, hiba) VALUES (1, 'x')");
    // A statement whose result lacks the declared field's column.
    TZQuery query(conn, "ZQuery4", {"SELECT nav.kod", "  FROM tovra_2007_nav_hiba nav", "  WHERE kod = :kod"});
    // A field attaches itself to the query when it is constructed, so it has to exist before the
    // Open that checks it.
    TStringField hiba(query, "hiba", {5000});
    query.ParamByName("kod").setAsInteger(1);
    EXPECT_EQ(thrownText<DbError>([&] { query.Open(); }), "ZQuery4: Field 'hiba' not found");
    EXPECT_FALSE(query.Active());
    // A field of a closed query reads as NULL instead of failing.
    EXPECT_TRUE(hiba.IsNull());
}

// One case: how the tables are prepared, which field of the first query is read, and the text that
// it must give. The word NULL as expected text stands for a NULL value.
struct ValueRow {
    // Also turned into the test's name, so it has to stay unique after everything but letters and
    // digits has become an underscore.
    const char* name;
    const char* setup; // statements run before the open; tables start as created by the schema
    const char* field;
    const char* expected;
    const char* clientEncoding = nullptr; // nullptr: the display's
};

// Joins the fixture with the rows, so each row runs as a test of its own with its own set-up.
class QueryValueTest : public DbTest, public ::testing::WithParamInterface<ValueRow> {};

TEST_P(QueryValueTest, ReadsAsExpected)
{
    const ValueRow& row = GetParam();
    sql(row.setup);
    if (row.clientEncoding)
        conn.ClientCodepage = row.clientEncoding;
    // The connection is made only here, so a role setting from the row's set-up and the client
    // encoding both apply to its session. Setting either after this line would come too late.
    q.ZQuery1.Open();
    // The check below reads the current row, so each set-up must yield exactly one. It also shows
    // that several client records with the same tax number do not multiply the master's row.
    ASSERT_EQ(q.ZQuery1.RecordCount(), 1);
    EXPECT_EQ(shown(q.ZQuery1.FieldByName(row.field)), row.expected);
}

// Some results follow from limits. An oid of 3000000000 lies above 2147483647, the largest 32-bit
// integer, and reads 0. Fractions of a second are scaled by place and cut: .5 gives 500 ms,
// .123456 gives 123. Among the client records for tax number 1 with keys 5, 9 and 7, key 9 wins,
// while 12 belongs to another number. In the WIN1250 row 60 characters are 60 bytes; its literal
// is split after \xe1 because the c that follows would be read as another hex digit.
INSTANTIATE_TEST_SUITE_P(
    Values, QueryValueTest,
    ::testing::Values(
        ValueRow{"tax number of 25 reads its first 20",
                 "ALTER TABLE tovra_2007_nav_szamla_kuldes ALTER COLUMN adoszam TYPE varchar(30);"
                 "INSERT INTO tovra_2007_nav_szamla_kuldes (kod, adoszam) VALUES (1, '1234567890abcdefghijKLMNO')",
                 "adoszam", "1234567890abcdefghij"},
        ValueRow{"empty text is not NULL", "INSERT INTO tovra_2007_nav_szamla_kuldes (kod, adoszam) VALUES (1, '')",
                 "adoszam", ""},
        ValueRow{"name cut at 60 characters, not bytes",
                 "ALTER TABLE tovra_2007_kliens_info ALTER COLUMN nev TYPE varchar(100);"
                 "INSERT INTO tovra_2007_kliens_info (adoszam, nev) VALUES ('1',"
                 " 'Kovácsné Szőke Erzsébet és Társai Könyvelő és Adótanácsadó Betéti Társaság Győr');"
                 "INSERT INTO tovra_2007_nav_szamla_kuldes (kod, adoszam) VALUES (1, '1')",
                 // 60 characters are 72 bytes here.
                 "nev", "Kovácsné Szőke Erzsébet és Társai Könyvelő és Adótanácsadó B"},
        ValueRow{"name cut at 60 characters of a single-byte client encoding",
                 "ALTER TABLE tovra_2007_kliens_info ALTER COLUMN nev TYPE varchar(100);"
                 "INSERT INTO tovra_2007_kliens_info (adoszam, nev) VALUES ('1',"
                 " '„Kovács és Társa” Építőipari és Kereskedelmi Korlátolt Felelősségű Társaság Győr');"
                 "INSERT INTO tovra_2007_nav_szamla_kuldes (kod, adoszam) VALUES (1, '1')",
                 // The quotes are bytes that continue a character in UTF-8.
                 "nev", "\x84Kov\xe1" "cs \xe9s T\xe1rsa\x94 \xc9p\xedt\xf5ipari \xe9s Kereskedelmi Korl\xe1tolt Felel",
                 "WIN1250"},
        ValueRow{"name of the client record with the highest kod",
                 "INSERT INTO tovra_2007_kliens_info (kod, adoszam, nev) VALUES (5, '1', 'régi'), (9, '1', 'új'),"
                 " (7, '1', 'közép'), (12, '2', 'más');"
                 "INSERT INTO tovra_2007_nav_szamla_kuldes (kod, adoszam) VALUES (1, '1')",
                 "nev", "új"},
        ValueRow{"no client record: NULL name",
                 "INSERT INTO tovra_2007_kliens_info (adoszam, nev) VALUES ('2', 'más');"
                 "INSERT INTO tovra_2007_nav_szamla_kuldes (kod, adoszam) VALUES (1, '1')",
                 "nev", "NULL"},
        ValueRow{"char(5) loses its trailing blanks",
                 "ALTER TABLE tovra_2007_nav_szamla_kuldes ALTER COLUMN invoice_status TYPE char(5);"
                 "INSERT INTO tovra_2007_nav_szamla_kuldes (kod, invoice_status) VALUES (1, 'abc  ')",
                 "invoice_status", "abc"},
        ValueRow{"timestamp with time zone shows the server's wall clock",
                 "ALTER ROLE \"VarholmUser\" SET TimeZone = 'Europe/Budapest';"
                 "ALTER TABLE tovra_2007_nav_szamla_kuldes ALTER COLUMN query_timestamp TYPE timestamptz;"
                 "INSERT INTO tovra_2007_nav_szamla_kuldes (kod, query_timestamp)"
                 "  VALUES (1, '2024-03-05 14:07:09.123456+01')",
                 "query_timestamp", "2024-03-05 14:07:09.123"},
        ValueRow{"a fraction of .5 is 500 ms",
                 "INSERT INTO tovra_2007_nav_szamla_kuldes (kod, letrejott_ido) VALUES (1, '08:30:15.5')",
                 "letrejott_ido", "08:30:15.500"},
        ValueRow{"timestamp in place of a date shows the date only",
                 "ALTER TABLE tovra_2007_nav_szamla_kuldes ALTER COLUMN letrejott_datum TYPE timestamp;"
                 "INSERT INTO tovra_2007_nav_szamla_kuldes (kod, letrejott_datum) VALUES (1, '2024-03-05 14:07:09')",
                 "letrejott_datum", "2024-03-05"},
        ValueRow{"date in place of a time shows midnight",
                 "ALTER TABLE tovra_2007_nav_szamla_kuldes ALTER COLUMN letrejott_ido TYPE date USING NULL;"
                 "INSERT INTO tovra_2007_nav_szamla_kuldes (kod, letrejott_ido) VALUES (1, '2024-03-05')",
                 "letrejott_ido", "00:00:00.000"},
        ValueRow{"date alone in a date-time field is midnight of that day",
                 "ALTER TABLE tovra_2007_nav_szamla_kuldes ALTER COLUMN query_timestamp TYPE date;"
                 "INSERT INTO tovra_2007_nav_szamla_kuldes (kod, query_timestamp) VALUES (1, '1999-12-31')",
                 "query_timestamp", "1999-12-31 00:00:00.000"},
        ValueRow{"oid above the 32-bit range reads 0",
                 "ALTER TABLE tovra_2007_nav_szamla_kuldes ALTER COLUMN fej_kod TYPE oid;"
                 "INSERT INTO tovra_2007_nav_szamla_kuldes (kod, fej_kod) VALUES (1, 3000000000)",
                 "fej_kod", "0"},
        ValueRow{"smallint key", "ALTER TABLE tovra_2007_nav_szamla_kuldes ALTER COLUMN fej_kod TYPE int2;"
                                 "INSERT INTO tovra_2007_nav_szamla_kuldes (kod, fej_kod) VALUES (1, -32768)",
                 "fej_kod", "-32768"},
        ValueRow{"a date before Christ keeps its era",
                 "INSERT INTO tovra_2007_nav_szamla_kuldes (kod, letrejott_datum) VALUES (1, '0044-03-15 BC')",
                 "letrejott_datum", "-0044-03-15"},
        ValueRow{"NULL stays NULL", "INSERT INTO tovra_2007_nav_szamla_kuldes (kod) VALUES (1)", "query_timestamp",
                 "NULL"}),
    [](const ::testing::TestParamInfo<ValueRow>& info) {
        // GoogleTest accepts only letters, digits and underscores in such a name, so "a fraction
        // of .5 is 500 ms" becomes a_fraction_of__5_is_500_ms. The cast keeps isalnum from getting
        // a negative value for bytes above 127.
        std::string name;
        for (const char* p = info.param.name; *p; ++p)
            name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
        return name;
    });

TEST_F(QueryTest, NullKeyReadsZeroAndTheDetailRunsWithIt)
{
    // The primary key has to go first, since it forbids NULL in kod by itself.
    sql("ALTER TABLE tovra_2007_nav_szamla_kuldes DROP CONSTRAINT tovra_2007_nav_szamla_kuldes_pkey,"
        "  ALTER COLUMN kod DROP NOT NULL;"
        "INSERT INTO tovra_2007_nav_szamla_kuldes (kod, fej_kod) VALUES (NULL, NULL)");
    q.ZQuery1.Open();
    EXPECT_TRUE(q.ZQuery1kod.IsNull());
    EXPECT_EQ(q.ZQuery1kod.AsInteger(), 0);
    EXPECT_EQ(q.ZQuery1fej_kod.AsInteger(), 0);

    const auto m = mark();
    // What a master's scroll handler does: it hands over the key as an integer, so the NULL has
    // already become 0 here.
    q.ZQuery2.ParamByName("kod").setAsInteger(q.ZQuery1kod.AsInteger());
    q.ZQuery2.Open();
    EXPECT_TRUE(q.ZQuery2.IsEmpty());
    const std::vector<Sent> sent = sentSince(m);
    ASSERT_FALSE(sent.empty());
    // The detail is sent '0' and not NULL, and it runs all the same and finds no row.
    EXPECT_EQ(sent.back().parameters, "$1 = '0'");
}

TEST_F(QueryTest, DetailIsPreparedOncePerConnectAndExecutedWithTheKeyAsText)
{
    // Without the primary key two rows can share key 7, which shows that the first one returned
    // becomes current.
    sql("ALTER TABLE tovra_2007_nav_hiba DROP CONSTRAINT tovra_2007_nav_hiba_pkey;"
        "INSERT INTO tovra_2007_nav_hiba (kod, hiba) VALUES (-5, 'negatív'), (7, 'hét'), (7, 'másik hét')");
    const auto m = mark();
    const struct {
        int kod;
        const char* hiba; // the first row the server returns, or none
    } rows[] = {{-5, "negatív"}, {7, "hét"}, {8, nullptr}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.kod);
        // Does nothing the first time round; later it is needed, because an Open on an open query
        // would ignore the new key.
        q.ZQuery4.Close();
        q.ZQuery4.ParamByName("kod").setAsInteger(row.kod);
        q.ZQuery4.Open();
        if (row.hiba)
            EXPECT_EQ(shown(q.ZQuery4hiba), row.hiba);
        else
            EXPECT_TRUE(q.ZQuery4.IsEmpty());
    }
    std::vector<Sent> sent = sentSince(m);
    const std::vector<std::string> parsed = namesOf(sent, Sent::Parse);
    // Three opens but one Parse: the statement is prepared at the first open and used again for
    // the other keys.
    ASSERT_EQ(parsed.size(), 1u);
    std::vector<std::string> parameters;
    for (const Sent& s : sent) {
        if (s.kind == Sent::Parse) {
            // The named parameter :kod reaches the server as $1.
            EXPECT_EQ(s.text, "SELECT nav.hiba FROM tovra_2007_nav_hiba nav WHERE kod = $1");
        }
        if (s.kind == Sent::Execute) {
            EXPECT_EQ(s.name, parsed[0]);
            parameters.push_back(s.parameters);
        }
    }
    // The log keeps the order of execution, so this also shows that each open used the key set
    // just before it.
    EXPECT_EQ(parameters, (std::vector<std::string>{"$1 = '-5'", "$1 = '7'", "$1 = '8'"}));

    // A new session prepares again, under a name of its own.
    conn.Disconnect();
    const auto again = mark();
    // Connects by itself and runs with key 8, which the parameter has kept through the disconnect.
    q.ZQuery4.Open();
    sent = sentSince(again);
    ASSERT_EQ(namesOf(sent, Sent::Parse).size(), 1u);
    EXPECT_NE(namesOf(sent, Sent::Parse)[0], parsed[0]);
}

// Statements without parameters are not prepared; they go out whole, line breaks included.
TEST_F(QueryTest, MasterStatementIsSentAsWrittenAsASimpleStatement)
{
    const auto m = mark();
    q.ZQuery1.Open();
    q.ZQuery3.Open();
    const std::vector<std::string> sent = simpleStatements(sentSince(m));
    ASSERT_EQ(sent.size(), 3u); // the connect's query first
    EXPECT_EQ(sent[1], q.ZQuery1.statementText());
    // Written out in full to pin down the line ends: each line of the statement, the last one too,
    // is followed by a carriage return and a line feed.
    EXPECT_EQ(sent[2], "SELECT nav.kod, nav.adoszam, nav.esemeny_timestamp, nav.nev\r\n"
                       "  FROM tovra_2007_nav_hiba nav\r\n");
    EXPECT_TRUE(q.ZQuery1.IsEmpty());
}

// Counts what views and handlers are told.
struct Observer : QueryListener {
    // Listens in two ways at once, as a registered listener and through the AfterScroll handler.
    // Any handler that the query had before is replaced.
    explicit Observer(TZQuery& query) : query(query)
    {
        query.addListener(this);
        query.AfterScroll = [this](TZQuery&) { ++scrolls; };
    }
    // Uses the reference, so the query has to outlive its observer. In these tests the observer is
    // a local and the query belongs to the fixture.
    ~Observer() override { query.removeListener(this); }
    void queryOpenedOrClosed(TZQuery&) override { ++openedOrClosed; }
    void queryRowChanged(TZQuery&) override { ++rowChanges; }
    TZQuery& query;
    // The first row made current by an open counts as a scroll and as an opening, but not as a row
    // change.
    int scrolls = 0, openedOrClosed = 0, rowChanges = 0;
};

TEST_F(QueryTest, OpenOnOpenAndCloseOnClosedDoNothing)
{
    sql("INSERT INTO tovra_2007_nav_hiba (kod) VALUES (1), (2)");
    Observer seen(q.ZQuery3);
    q.ZQuery3.Close();
    EXPECT_EQ(seen.openedOrClosed, 0);

    q.ZQuery3.Open();
    q.ZQuery3.Next();
    // One scroll for the open, which made the first row current, and one for Next.
    EXPECT_EQ(seen.scrolls, 2);
    const auto m = mark();
    q.ZQuery3.Open();
    EXPECT_TRUE(sentSince(m).empty());
    EXPECT_EQ(seen.scrolls, 2);
    EXPECT_EQ(seen.openedOrClosed, 1);
    EXPECT_EQ(q.ZQuery3.RecNo(), 1) << "the current row stays";

    q.ZQuery3.Close();
    q.ZQuery3.Close();
    // One opening and one closing; the second Close adds nothing.
    EXPECT_EQ(seen.openedOrClosed, 2);
    // The mark dates from before the second Open, so this covers the closes as well: closing a
    // master sends nothing to the server.
    EXPECT_TRUE(sentSince(m).empty());
}

TEST_F(QueryTest, EveryChangeOfTheCurrentRowScrollsOnce)
{
    sql("INSERT INTO tovra_2007_nav_hiba (kod) VALUES (1), (2), (3), (4)");
    Observer seen(q.ZQuery3);
    q.ZQuery3.Open();
    EXPECT_EQ(seen.scrolls, 1) << "the open makes the first row current";

    // The moves build on one another, each starting at the row where the previous one ended. Rows
    // count from 0, so with four rows the last is 3. From 0 the path runs 1, 3, 3, 3, 1, 0, 0, 0,
    // 3, 3. A move past either end stops at that end, and one that ends where it began must not
    // scroll.
    const struct {
        const char* move;
        void (*apply)(TZQuery&);
        int row;
        bool scrolls;
    } moves[] = {
        {"next", [](TZQuery& z) { z.Next(); }, 1, true},
        {"last", [](TZQuery& z) { z.Last(); }, 3, true},
        {"next at the end", [](TZQuery& z) { z.Next(); }, 3, false},
        {"last at the end", [](TZQuery& z) { z.Last(); }, 3, false},
        {"back by two", [](TZQuery& z) { z.MoveBy(-2); }, 1, true},
        {"prior", [](TZQuery& z) { z.Prior(); }, 0, true},
        {"prior at the start", [](TZQuery& z) { z.Prior(); }, 0, false},
        {"first at the start", [](TZQuery& z) { z.First(); }, 0, false},
        {"beyond the end", [](TZQuery& z) { z.MoveBy(10); }, 3, true},
        {"to the same row", [](TZQuery& z) { z.MoveTo(3); }, 3, false},
    };
    for (const auto& move : moves) {
        SCOPED_TRACE(move.move);
        const int before = seen.scrolls;
        move.apply(q.ZQuery3);
        EXPECT_EQ(q.ZQuery3.RecNo(), move.row);
        EXPECT_EQ(seen.scrolls - before, move.scrolls ? 1 : 0);
        // The keys were inserted as 1 to 4, so row 0 holds key 1. This proves that the fields
        // follow the row and not just its number.
        EXPECT_EQ(q.ZQuery3kod.AsInteger(), move.row + 1);
    }
    // Five moves changed the row and the open made the sixth scroll. Listeners hear of that one
    // through queryOpenedOrClosed instead.
    EXPECT_EQ(seen.rowChanges, seen.scrolls - 1);
}

TEST_F(QueryTest, EmptyResultOpensWithoutScrolling)
{
    Observer seen(q.ZQuery1);
    q.ZQuery1.Open();
    EXPECT_TRUE(q.ZQuery1.Active());
    EXPECT_TRUE(q.ZQuery1.IsEmpty());
    EXPECT_EQ(seen.scrolls, 0);
    EXPECT_EQ(seen.openedOrClosed, 1);
    // With no rows there is nowhere to go, so the moves neither fail nor call the handler.
    q.ZQuery1.Next();
    q.ZQuery1.Last();
    EXPECT_EQ(seen.scrolls, 0);
    // An open query without a current row gives NULL, and 0 as an integer, so callers need no
    // check for emptiness before reading.
    EXPECT_TRUE(q.ZQuery1kod.IsNull());
    EXPECT_EQ(q.ZQuery1kod.AsInteger(), 0);
}

TEST_F(QueryTest, UnknownFieldOrParameterNamesTheQuery)
{
    q.ZQuery1.Open();
    // Compares addresses: the lookup returns the declared field itself, not a copy.
    EXPECT_EQ(&q.ZQuery1.FieldByName("KOD"), &q.ZQuery1kod) << "names compare regardless of case";
    EXPECT_EQ(thrownText<DbError>([&] { q.ZQuery1.FieldByName("nincs"); }), "ZQuery1: Field 'nincs' not found");
    // The second query has not been opened. Its parameters come from the statement's text and are
    // known before any open.
    EXPECT_EQ(thrownText<DbError>([&] { q.ZQuery2.ParamByName("id"); }), "ZQuery2: Parameter 'id' not found");
    // A failed lookup leaves the open query as it was.
    EXPECT_TRUE(q.ZQuery1.Active());
}

TEST_F(QueryTest, ParameterNeverSetIsSentAsNull)
{
    sql("INSERT INTO tovra_2007_nav_hiba (kod, hiba) VALUES (1, 'x')");
    const auto m = mark();
    // No value was given for kod. In SQL a comparison with NULL is never true, so the query opens
    // but finds nothing, although the table has a row.
    q.ZQuery4.Open();
    EXPECT_TRUE(q.ZQuery4.Active());
    EXPECT_TRUE(q.ZQuery4.IsEmpty());
    const std::vector<Sent> sent = sentSince(m);
    ASSERT_FALSE(sent.empty());
    // Differs from a parameter set to 0, which is sent as '0'.
    EXPECT_EQ(sent.back().parameters, "$1 = NULL");
}

TEST_F(QueryTest, FieldsFindTheirColumnsRegardlessOfCase)
{
    sql("INSERT INTO tovra_2007_nav_hiba (kod, hiba) VALUES (3, 'három')");
    // The quotes keep the capitals, which the server would otherwise fold to lower case. The names
    // then differ in both directions: column KOD for field kod, column Hiba for field HIBA.
    TZQuery query(conn, "ZQuery9", {"SELECT kod AS \"KOD\", hiba AS \"Hiba\" FROM tovra_2007_nav_hiba"});
    TIntegerField kod(query, "kod");
    TStringField hiba(query, "HIBA", {5000});
    query.Open();
    EXPECT_EQ(kod.AsInteger(), 3);
    EXPECT_EQ(hiba.AsBytes(), QByteArray("három"));
}
