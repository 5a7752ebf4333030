/*
 * Starts the main window against a real server and compares the statements sent, shortened by
 * steps(), with the expected order. Building the form connects and reads the error log, while the
 * submissions list opens only on a tick, so a test takes a mark just before the stage it examines
 * and looks at what came after it. The failure tests spoil the port or a table first, then check
 * the exception's text, the recorded boxes and the sessions on the server.
 */
#include "UiTest.h"

#include "db/DbError.h"
#include "Thrown.h"

#include <QTest>

using Steps = std::vector<std::string>;
using StartUpTest = UiTest;

TEST_F(StartUpTest, ErrorLogLoadsBeforeTheWindowAndSubmissionsOnTheFirstTickOnly)
{
    seedRows();
    const auto m = mark();
    auto form = makeForm();
    // Of the seeded entries 7 and 8, only the text of 7 is read while building.
    EXPECT_EQ(steps(sentSince(m)), (Steps{"bytea", "errorlog", "errortext 7"}));

    form->show();
    QCoreApplication::processEvents();
    EXPECT_FALSE(form->ZQuery1.Active()) << "the submissions wait for the first tick";

    const auto beforeTick = mark();
    // Nothing calls onTick() here: the form's own timer has to fire while the event loop runs.
    ASSERT_TRUE(QTest::qWaitFor([&] { return form->ZQuery1.Active(); }, 5000));
    EXPECT_EQ(steps(sentSince(beforeTick)), (Steps{"submissions", "response 1"}));

    const auto later = mark();
    form->onTick();
    form->onTick();
    EXPECT_TRUE(sentSince(later).empty()) << "ticks with everything open send nothing";
    EXPECT_TRUE(seams.boxes.errors.isEmpty()) << seams.boxes.errors.join('\n').toStdString();
}

TEST_F(StartUpTest, EmptyErrorLogRunsNoErrorTextStatement)
{
    const auto m = mark();
    auto form = makeForm();
    form->onTick();
    // Both tables are empty, so there is no current row for an "errortext" or "response" statement
    // to follow.
    EXPECT_EQ(steps(sentSince(m)), (Steps{"bytea", "errorlog", "submissions"}));
}

TEST_F(StartUpTest, FailedBuildRaisesAndClosesWhatWasOpened)
{
    struct Row {
        const char* name;
        std::function<void(ConnectionSettings&)> spoil;
        const char* message;
    } rows[] = {
        {"server unreachable", [](ConnectionSettings& s) { s.Port = freeLoopbackPort(); }, "SQL Error: "},
        {"error-log table missing", [this](ConnectionSettings&) { sql("DROP TABLE tovra_2007_nav_hiba"); },
         "SQL Error: ERROR:  relation \"tovra_2007_nav_hiba\" does not exist"},
        {"first error text not loadable",
         [this](ConnectionSettings&) {
             // The row is needed as well as the changed type: with an empty error log no text
             // would be read and nothing would fail.
             sql("INSERT INTO tovra_2007_nav_hiba (kod, hiba) VALUES (1, 'x');"
                 "ALTER TABLE tovra_2007_nav_hiba ALTER COLUMN hiba TYPE text");
         },
         "ZQuery4: Type mismatch for field 'hiba', expecting: String actual: Memo"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Undoes the previous row's damage, such as the dropped table, so it has to come before
        // spoil().
        cluster().resetDatabase();
        ConnectionSettings settings = clusterSettings();
        row.spoil(settings);
        // Taken after spoil(), so its own SQL is not counted among the sessions of the build.
        const auto m = mark();
        const std::string message = thrownText<DbError>([&] { makeForm(settings); });
        EXPECT_EQ(message.rfind(row.message, 0), 0u) << message;
        const auto sessions = sessionsOf(cluster().log().since(m), cluster().loginUser());
        for (int pid : sessions)
            EXPECT_TRUE(cluster().log().waitForDisconnection(m, pid)) << "the session opened while building was not closed";
    }
}

TEST_F(StartUpTest, MissingSubmissionsTableShowsOneBoxPerTickUntilItExists)
{
    sql("DROP TABLE tovra_2007_nav_szamla_kuldes");
    auto form = makeForm();

    int ticksWhileOpen = 0;
    seams.boxes.whileOpen = [&] {
        // The limit stops endless nesting if a tick did open a box on top: the count would then
        // end at 4 instead of 1.
        if (ticksWhileOpen++ < 3)
            form->onTick(); // falls due while the box is open
    };
    const auto m = mark();
    form->onTick();
    EXPECT_EQ(seams.boxes.errors.size(), 1) << "no box on top of a tick's box";
    EXPECT_EQ(ticksWhileOpen, 1);
    EXPECT_EQ(steps(sentSince(m)), (Steps{"submissions"}));
    EXPECT_TRUE(seams.boxes.errors.value(0).startsWith(
        "SQL Error: ERROR:  relation \"tovra_2007_nav_szamla_kuldes\" does not exist"))
        << seams.boxes.errors.value(0).toStdString();

    seams.boxes.whileOpen = nullptr;
    form->onTick();
    EXPECT_EQ(seams.boxes.errors.size(), 2) << "trying again resumes once the box is closed";
    EXPECT_FALSE(form->ZQuery1.Active());

    cluster().resetDatabase();
    sql("INSERT INTO tovra_2007_nav_szamla_kuldes (kod) VALUES (3)");
    form->onTick();
    EXPECT_EQ(seams.boxes.errors.size(), 2);
    EXPECT_TRUE(form->ZQuery1.Active());
    EXPECT_EQ(form->DBGrid1.model()->rowCount(), 1);
    EXPECT_EQ(form->DBGrid1.model()->headerData(0, Qt::Horizontal).toString(), "kod");
}
