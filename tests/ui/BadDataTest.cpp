// Data that users have and probing found: each case has one clear outcome, never a crash or a
// hang. Dates beyond the calendar are in ListsTest, other database encodings in EncodingTest.
#include "UiTest.h"

#include "SettingsFiles.h"
#include "TcpRelay.h"
#include "Thrown.h"

#include <QTest>

namespace {

// Runs the form against data and settings at their limits. A table of cases fills the database
// with SQL, opens a fresh form, lets onTick load it, then compares grids, panes and the error
// boxes gathered by the test seams. Another test sends the connection through a relay that cuts it
// in mid-result, and the last passes bad ports and an odd host name through a settings file. Cells
// are read through the grid's model, so the checks see display text and not raw column values.
QString cell(TDBGrid& grid, int row, int column) { return grid.model()->index(row, column).data().toString(); }

} // namespace

using BadDataTest = UiTest;

TEST_F(BadDataTest, ValuesAtTheEdgesShowAsTheyAreOrAsTheirClearNote)
{
    // The sql runs before the form exists and check after its first tick. The errors are compared
    // as a whole list, so an empty one means that no box may appear.
    struct Case {
        const char* name;
        const char* sql;
        std::function<void(TForm1&)> check;
        QStringList errors; // the boxes shown
    } cases[] = {
        {"a hiba of a million characters, in a column wider than the program's",
         "ALTER TABLE tovra_2007_nav_hiba ALTER hiba TYPE varchar(1000000);"
         "INSERT INTO tovra_2007_nav_hiba (kod, hiba) VALUES (1, repeat('é', 999999) || 'X');",
         [](TForm1& form) {
             // The stored text is 999,999 times é and then X. Only the first 5000 characters stay,
             // so the X is cut off and the expected text is é (U+00E9) throughout.
             EXPECT_EQ(form.DBMemo2.toPlainText(), QString(5000, QChar(0xE9))) << "cut to the field's Size";
         },
         {}},
        {"a status response of 50 MB",
         "INSERT INTO tovra_2007_nav_szamla_kuldes (kod, inv_stat_response) VALUES"
         " (1, repeat('<x/>', 13107200)), (2, '<kicsi/>');",
         [](TForm1& form) {
             // Four bytes of <x/> times 13,107,200 make 52,428,800 bytes, and the pane shows this
             // note in place of the text.
             EXPECT_EQ(form.DBMemo1.toPlainText(), "(Text exceeds memo capacity)");
             QTest::keyClick(&form.DBGrid1, Qt::Key_Down);
             EXPECT_EQ(form.DBMemo1.toPlainText(), "<kicsi/>") << "the next row loads as usual";
         },
         {}},
        {"a kod of type oid above the integers reads as 0, as any text that is no 32-bit integer",
         "ALTER TABLE tovra_2007_nav_szamla_kuldes ALTER kod DROP DEFAULT, ALTER kod TYPE oid USING kod::oid;"
         "INSERT INTO tovra_2007_nav_szamla_kuldes (kod, inv_stat_response) VALUES"
         " (3000000000, '<nagy/>'), (7, '<het/>');",
         [](TForm1& form) {
             // An oid is unsigned and can hold 3000000000, which is above the 32-bit limit of
             // 2147483647.
             EXPECT_EQ(cell(form.DBGrid1, 0, 0), "0");
             EXPECT_TRUE(form.DBMemo1.toPlainText().isEmpty()) << "the detail of kod 0: none";
             QTest::keyClick(&form.DBGrid1, Qt::Key_Down);
             EXPECT_EQ(form.DBMemo1.toPlainText(), "<het/>");
         },
         {}},
        {"every nullable column NULL",
         "INSERT INTO tovra_2007_nav_szamla_kuldes (kod) VALUES (1);"
         "INSERT INTO tovra_2007_nav_hiba (kod) VALUES (2);",
         [](TForm1& form) {
             EXPECT_EQ(cell(form.DBGrid1, 0, 0), "1");
             // Column 0 is kod, the one column the insert fills, so the check starts at 1.
             for (int column = 1; column < form.DBGrid1.model()->columnCount(); ++column)
                 EXPECT_TRUE(cell(form.DBGrid1, 0, column).isEmpty()) << column;
             EXPECT_EQ(cell(form.DBGrid2, 0, 0), "2");
             for (int column = 1; column < form.DBGrid2.model()->columnCount(); ++column)
                 EXPECT_TRUE(cell(form.DBGrid2, 0, column).isEmpty()) << column;
             EXPECT_TRUE(form.DBMemo1.toPlainText().isEmpty());
             EXPECT_TRUE(form.DBMemo2.toPlainText().isEmpty());
         },
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Cases alter column types and reuse the same kod values, so one must not see another's
        // tables.
        cluster().resetDatabase();
        sql(c.sql);
        // Separate seams keep one case's boxes out of the next one's count. They are declared
        // before the form, so they outlive it.
        TestSeams fresh;
        auto form = std::make_unique<TForm1>(clusterSettings(), fresh.seams);
        form->show();
        form->onTick();
        ASSERT_TRUE(form->ZQuery1.Active() && form->ZQuery3.Active());
        c.check(*form);
        EXPECT_EQ(fresh.boxes.errors, c.errors);
    }
}

// The server's link breaks while a result is on its way: the move reports it, and the next
// move reconnects and loads as usual.
TEST_F(BadDataTest, ConnectionClosedInTheMiddleOfAResult)
{
    // The second text is 6 * 200,000 = 1,200,000 bytes, far over the relay's 65,536, so the cut
    // falls inside it.
    sql("INSERT INTO tovra_2007_nav_szamla_kuldes (kod, inv_stat_response) VALUES"
        " (1, '<elso/>'), (2, repeat('<sor/>', 200000));");
    TcpRelay relay(cluster().port());
    ConnectionSettings settings = clusterSettings();
    settings.Port = relay.port();
    auto form = makeForm(settings);
    form->show();
    form->onTick();
    ASSERT_EQ(form->DBMemo1.toPlainText(), "<elso/>");

    // Set only after the first row has loaded. Connections made later are not cut: the reconnected
    // session below carries the full 1,200,000 bytes.
    relay.cutExistingAfter(64 * 1024);
    QTest::keyClick(&form->DBGrid1, Qt::Key_Down);
    // Asserted, because the next check reads errors[0].
    ASSERT_EQ(seams.boxes.errors.size(), 1);
    EXPECT_TRUE(seams.boxes.errors[0].startsWith("SQL Error: server closed the connection unexpectedly"))
        << seams.boxes.errors[0].toStdString();
    EXPECT_TRUE(form->DBMemo1.toPlainText().isEmpty());

    // The next move finds the session gone, reconnects and loads as usual.
    QTest::keyClick(&form->DBGrid1, Qt::Key_Up);
    EXPECT_EQ(form->DBMemo1.toPlainText(), "<elso/>");
    QTest::keyClick(&form->DBGrid1, Qt::Key_Down);
    // Still the one box from the cut: neither the reconnect nor the two loads added another.
    EXPECT_EQ(seams.boxes.errors.size(), 1);
    EXPECT_EQ(form->DBMemo1.toPlainText().size(), 6 * 200000);
}

// Settings values that cannot be a server's address stop the start with a clear error; a host
// name with blanks and quotes is passed on exactly, for the connect to judge.
TEST_F(BadDataTest, SettingsValuesThatCannotBeUsed)
{
    QTemporaryDir dir;
    // Covers numbers outside 1 to 65535, no number at all, a number with a letter after it, and
    // one too long for 64 bits. The message quotes each as written.
    for (const char* port : {"0", "70000", "abc", "-1", "5432x", "99999999999999999999"}) {
        SCOPED_TRACE(port);
        const QString path = writeSettingsFile(dir, QByteArray("[Connection]\nPort=") + port + "\n");
        EXPECT_EQ(thrownText<SettingsError>([&] { loadSettings(path); }),
                  "Érvénytelen érték a beállítófájlban (" + path.toStdString() + "): Port=\"" + port
                      + "\"; 1 és 65535 közötti egész szám lehet");
    }

    // With the C++ escapes resolved, the value holds single quotes, escaped double quotes and a
    // blank before the closing quote. The unknown section must not stop the load.
    const QString path = writeSettingsFile(dir, "[Connection]\nHostName=\"db 'egy' \\\"ketto\\\" \"\n[Ismeretlen]\nX=1\n");
    const ConnectionSettings read = loadSettings(path);
    EXPECT_EQ(read.HostName, "db 'egy' \"ketto\" ");
    TZConnection connection;
    read.applyTo(connection);
    const std::string message = thrownText<SqlError>([&] { connection.Connect(); });
    // Finding the name unchanged in the error shows that applyTo kept its quotes and its last
    // blank.
    EXPECT_NE(message.find("db 'egy' \"ketto\" "), std::string::npos) << message;
}
