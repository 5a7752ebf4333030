// The program's queries on the shared cluster, with fixed display formats.
#pragma once

#include "db/Queries.h"
#include "db/TZConnection.h"
#include "rows/CellText.h"
#include "rows/RowView.h"
#include "TestCluster.h"

#include <gtest/gtest.h>

class ListsFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        sharedCluster().resetDatabase();
        sharedCluster().configure(conn);
        view.setFormats(formats);
    }
    static void sql(const std::string& statements) { sharedCluster().superuserExec(statements); }

    // The kod of each row the view shows, in its order.
    std::vector<int> shownKods(const TZQuery& query) const
    {
        std::vector<int> kods;
        const TField& kod = query.FieldByName("kod");
        for (int row = 0; row < view.rowCount(); ++row)
            kods.push_back(kod.integerAt(view.queryRow(row)));
        return kods;
    }

    const DisplayFormats formats{QStringLiteral("yyyy.MM.dd."), QStringLiteral("H:mm:ss")};
    TZConnection conn;
    Queries q{conn}; // declared after the connection, so closed before it
    RowView view;
};
