// The rewriting of a statement with named parameters into what the server takes.
#include "db/SqlText.h"

#include <gtest/gtest.h>

// Checks the rewriting of a statement in both directions, each with a table of inputs and expected
// outputs. The first test puts a statement on one line without its comments and turns each named
// parameter into a numbered one; the second writes values back over such numbers. A repeated name
// keeps its first number, so one value fills each of its places. Quoted text passes through both
// ways unchanged.
TEST(SqlText, OneLineAndParameterNames)
{
    struct Row {
        const char* name;
        const char* sql;
        const char* oneLine;
        // Names stand in the order of their first appearance, each once: the first belongs to $1,
        // the second to $2. With :kod, :Nev, :kod the list is kod, Nev.
        std::vector<std::string> names;
    } rows[] = {
        {"lines and indents", "SELECT a,\n  b\r\n\tFROM t  \n", "SELECT a, b FROM t", {}},
        {"line comment", "SELECT a -- :nem\nFROM t", "SELECT a FROM t", {}},
        {"line comment at the end", "SELECT a -- vége", "SELECT a", {}},
        {"block comment", "SELECT/* :nem\n */a FROM t", "SELECT a FROM t", {}},
        {"unclosed block comment", "SELECT a /* :nem", "SELECT a", {}},
        {"quoted text kept", "SELECT ' :nem  --x ', \"Oszlop  :x\" FROM t", "SELECT ' :nem  --x ', \"Oszlop  :x\" FROM t",
         {}},
        {"doubled quote inside", "SELECT 'it''s :nem' WHERE k = :kod", "SELECT 'it''s :nem' WHERE k = $1", {"kod"}},
        {"cast", "SELECT k::text, :kod::int FROM t", "SELECT k::text, $1::int FROM t", {"kod"}},
        {"repeated name", "WHERE a = :kod OR b = :Nev OR c = :kod", "WHERE a = $1 OR b = $2 OR c = $1", {"kod", "Nev"}},
        {"name ends at a non-word character", "WHERE a=:kod_2+1", "WHERE a=$1+1", {"kod_2"}},
        {"lone colon", "SELECT a : b, ':'", "SELECT a : b, ':'", {}},
        {"empty", "  \n ", "", {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(sqltext::oneLine(row.sql), row.oneLine);
        // Both functions get the same original text and number it independently, so a change to
        // how one finds names must be made in the other too.
        EXPECT_EQ(sqltext::parameterNames(row.sql), row.names);
    }
}

TEST(SqlText, ValuesWrittenInPlaceOfTheNumbers)
{
    struct Row {
        const char* name;
        const char* sql;
        // The value at index 0 goes to $1. An unset one is written as NULL, and so is a number
        // past the end, such as $2 with one value.
        std::vector<std::optional<std::string>> values;
        const char* written;
    } rows[] = {
        {"one value", "WHERE kod = $1", {"42"}, "WHERE kod = 42"},
        {"unset is NULL", "WHERE kod = $1", {std::nullopt}, "WHERE kod = NULL"},
        {"repeated", "WHERE a = $1 OR b = $2 OR c = $1", {"-5", "7"}, "WHERE a = -5 OR b = 7 OR c = -5"},
        {"two digits", "SELECT $10, $1", {"1", "2", "3", "4", "5", "6", "7", "8", "9", "10"}, "SELECT 10, 1"},
        {"beyond the values", "SELECT $2", {"1"}, "SELECT NULL"},
        {"a dollar without digits", "SELECT '$', $x", {"1"}, "SELECT '$', $x"},
        {"too long a number is NULL", "SELECT $99999999999999999999999", {"1"}, "SELECT NULL"},
        {"quoted text kept", "SELECT '$1', \"$1\", $1", {"7"}, "SELECT '$1', \"$1\", 7"},
        {"unclosed quote kept", "SELECT $1 || '$1", {"7"}, "SELECT 7 || '$1"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(sqltext::withValues(row.sql, row.values), row.written);
    }
}
