// Each pane follows the current row of the list above it.
#include "UiTest.h"

#include <QTest>

using Steps = std::vector<std::string>;

namespace {

// The sending program's tables carry no key constraint we could rely on: a kod may repeat
// or be missing.
const char* const looseSubmissions =
    "ALTER TABLE tovra_2007_nav_szamla_kuldes DROP CONSTRAINT tovra_2007_nav_szamla_kuldes_pkey;"
    "ALTER TABLE tovra_2007_nav_szamla_kuldes ALTER COLUMN kod DROP NOT NULL;"
    "INSERT INTO tovra_2007_nav_szamla_kuldes (kod, inv_stat_response) VALUES"
    " (42, 'negyvenkettő első'), (42, 'negyvenkettő második'), (NULL, 'kulcs nélkül'), (9, 'kilenc');";

} // namespace

using MasterDetailTest = UiTest;

// The rows load in the order 42, 42, NULL, 9, so three presses of Down from the first row cover a
// repeated key, a missing key and an ordinary one.
TEST_F(MasterDetailTest, DetailRunsOnEveryMoveWithTheRowsKey)
{
    sql(looseSubmissions);
    auto form = makeForm();
    form->show();
    // The mark is set after the form is shown, so the steps compared below are those sent by the
    // tick alone: the list, then the detail of its first row.
    const auto m = mark();
    form->onTick();
    EXPECT_EQ(steps(sentSince(m)), (Steps{"submissions", "response 42"}));
    EXPECT_EQ(form->DBMemo1.toPlainText(), QString::fromUtf8("negyvenkettő első"));

    struct Move {
        const char* name;
        const char* param;
        const char* pane;
    } const moves[] = {
        {"the same key again runs again; of several rows the first shows", "42", "negyvenkettő első"},
        {"a NULL key runs with 0, which has no row", "0", ""},
        {"another key", "9", "kilenc"},
    };
    form->DBGrid1.setFocus();
    for (const Move& move : moves) {
        SCOPED_TRACE(move.name);
        const auto before = mark();
        QTest::keyClick(&form->DBGrid1, Qt::Key_Down);
        // One expected step per move means a repeated 42 may not be skipped as unchanged. The log
        // is read right after the key press, so the detail has to be sent within it.
        EXPECT_EQ(steps(sentSince(before)), Steps{std::string("response ") + move.param});
        EXPECT_EQ(form->DBMemo1.toPlainText(), QString::fromUtf8(move.pane));
    }
    EXPECT_TRUE(seams.boxes.errors.isEmpty()) << seams.boxes.errors.join('\n').toStdString();
}

class MasterDetailReconnectTest : public OwnClusterTest<UiTest> {
protected:
    void SetUp() override
    {
        UiTest::SetUp();
        sql("INSERT INTO tovra_2007_nav_szamla_kuldes (kod, inv_stat_response) VALUES"
            " (1, 'egy'), (2, 'kettő');"
            "INSERT INTO tovra_2007_nav_hiba (kod, hiba) VALUES (7, 'hét');");
    }
};

// The server is down when the row changes and comes back while the move is still waiting to
// reconnect. The move must finish with the right detail, although the lost connection has closed
// both lists.
TEST_F(MasterDetailReconnectTest, MoveThatReconnectsShowsTheMovedToRowAndTheTickReopensBothLists)
{
    auto form = makeForm();
    form->show();
    form->onTick();
    ASSERT_TRUE(form->ZQuery1.Active());

    own.stop();
    // The callback restarts the server on the second sleep of the reconnect wait, so the key press
    // below can still end with an answer.
    seams.clock.onSleep = [&](int sleeps) {
        if (sleeps == 2)
            own.start(); // back within the reconnect cycle
    };
    form->DBGrid1.setFocus();
    QTest::keyClick(&form->DBGrid1, Qt::Key_Down);

    EXPECT_TRUE(seams.boxes.errors.isEmpty()) << seams.boxes.errors.join('\n').toStdString();
    EXPECT_FALSE(form->ZQuery1.Active()) << "the disconnect closed the list whose move it was";
    EXPECT_FALSE(form->ZQuery3.Active());
    EXPECT_EQ(form->DBGrid1.model()->columnCount(), 1) << "closed state";
    // The list is closed by now, yet the pane holds the text of kod 2: the move's key has to
    // survive the closing of its list.
    EXPECT_EQ(form->DBMemo1.toPlainText(), QString::fromUtf8("kettő")) << "the row moved to";

    form->onTick();
    EXPECT_TRUE(form->ZQuery1.Active());
    EXPECT_TRUE(form->ZQuery3.Active());
    // The reopened list starts at its first row again, so the pane goes from kod 2 back to kod 1.
    EXPECT_EQ(form->DBMemo1.toPlainText(), QString::fromUtf8("egy"));
    EXPECT_EQ(form->DBMemo2.toPlainText(), QString::fromUtf8("hét"));
}
