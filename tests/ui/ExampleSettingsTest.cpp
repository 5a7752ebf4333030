// The example settings file that the package installs and the manual lists: read as it is, it
// gives every default, and it holds no key that the program does not know.
#include "settings/Settings.h"
#include "settings/ViewSettings.h"

#include <gtest/gtest.h>

// The expected values come from default-constructed settings and not from literals, so a value
// that the file sets must be changed together with its default in the code.
TEST(ExampleSettings, ReadAsItIsItGivesEveryDefault)
{
    // The macro has to expand to a string literal, because QStringLiteral builds its text at
    // compile time.
    const SettingsFile file(QStringLiteral(VEROLITA_EXAMPLE_SETTINGS));
    const ConnectionSettings connection = loadSettings(file);
    const ConnectionSettings connectionDefaults;
    EXPECT_EQ(connection.HostName, connectionDefaults.HostName);
    EXPECT_EQ(connection.Port, connectionDefaults.Port);
    EXPECT_EQ(connection.Database, connectionDefaults.Database);
    EXPECT_EQ(connection.User, connectionDefaults.User);
    EXPECT_EQ(connection.Password, connectionDefaults.Password);
    EXPECT_EQ(connection.ConnectTimeout, connectionDefaults.ConnectTimeout);
    EXPECT_EQ(connection.KeepalivesIdle, connectionDefaults.KeepalivesIdle);
    EXPECT_EQ(connection.KeepalivesInterval, connectionDefaults.KeepalivesInterval);
    EXPECT_EQ(connection.KeepalivesCount, connectionDefaults.KeepalivesCount);
    EXPECT_EQ(connection.TcpUserTimeout, connectionDefaults.TcpUserTimeout);

    // Both loaders read the same SettingsFile object, so the key check at the end is asked of a
    // file that has gone through both.
    const ViewSettings view = loadViewSettings(file);
    const ViewSettings viewDefaults;
    EXPECT_EQ(view.Extras, viewDefaults.Extras);
    EXPECT_EQ(view.DecodedResponse, viewDefaults.DecodedResponse);
    EXPECT_EQ(view.StatusMarks, viewDefaults.StatusMarks);
    EXPECT_EQ(view.PendingMinutes, viewDefaults.PendingMinutes);
    EXPECT_EQ(view.RefreshSeconds, viewDefaults.RefreshSeconds);
    EXPECT_EQ(view.DatabaseNames, viewDefaults.DatabaseNames);
    EXPECT_EQ(view.AnswerColumns, viewDefaults.AnswerColumns);

    // Joined with spaces into one text, so that a failed check prints the keys themselves.
    EXPECT_EQ(file.unknownKeys().join(u' ').toStdString(), "");
}
