// How a result column's server type decides what it reads as.
#include "DbTest.h"

#include "db/Fields.h"

#include <set>

using ColumnKindTest = DbTest;

// The built-in table of array types, compared with the server's own catalog: every array
// type it brings reads as long text, and no other type does but text and unbounded varchar.
TEST_F(ColumnKindTest, EveryBuiltInArrayTypeAndNoOtherReadsAsLongText)
{
    const pg::Result result = conn.exec("SELECT oid FROM pg_type WHERE typcategory = 'A' AND oid < 16384");
    ASSERT_EQ(PQresultStatus(result.get()), PGRES_TUPLES_OK);
    std::set<Oid> arrays;
    for (int row = 0; row < PQntuples(result.get()); ++row)
        arrays.insert(Oid(std::stoul(PQgetvalue(result.get(), row, 0))));
    ASSERT_GE(arrays.size(), 200u);

    const std::set<Oid> longText = {25, 1043}; // text, varchar without a length
    for (Oid type = 0; type < 16384; ++type) {
        const bool expected = arrays.count(type) > 0 || longText.count(type) > 0;
        EXPECT_EQ(columnKindOf(type, -1) == ColumnKind::Memo, expected) << "type " << type;
    }
}
