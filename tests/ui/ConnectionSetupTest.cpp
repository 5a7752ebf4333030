// The connection dialog of a first start and the files it writes.
#include "ClusterTest.h"
#include "settings/Settings.h"
#include "setup/ConnectionDialog.h"
#include "setup/SetupFiles.h"
#include "TcpRelay.h"

#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {

// Checks how a connection typed into the dialog reaches the disk and is read back. Some tests give
// withConnectionKeys and withPasswordLine text in memory. Others let saveConnection write into a
// temporary folder, then check contents and permissions. The dialog tests press its buttons
// against the test cluster and against a server that stays silent. Each test that saves first
// points PGPASSFILE into its own folder, so the password file of whoever runs the tests is not
// touched.
QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Keeps only the permission bits. A missing file gives 0, which matches none of the modes expected
// below.
mode_t modeOf(const QString& path)
{
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_mode & 0777 : 0;
}

// PGPASSFILE pointed into a test's folder while it lives.
struct PasswordFileAt {
    explicit PasswordFileAt(const QString& path) { qputenv("PGPASSFILE", QFile::encodeName(path)); }
    // Removes the variable and does not bring back an earlier value, so two of these must not
    // overlap in time.
    ~PasswordFileAt() { qunsetenv("PGPASSFILE"); }
};

} // namespace

TEST(ConnectionSetupFiles, TheConnectionsKeysAreSetInPlaceAndEveryOtherLineIsKept)
{
    const ConnectionEntry entry{"db.example.hu", 5433, "Varholm_Data", QStringLiteral(u"könyvelő"), "titok"};
    // In the hand-written file HostName is replaced where it stands and ConnectTimeout stays. The
    // missing Port, Database and User go to the end of the section, before the blank line. The old
    // Password line goes because the entry brings a password, and "titok" itself must never appear
    // in this file. In the last row the text has no final line break, so one is added, then a
    // blank line, before the new section.
    struct Row {
        const char* name;
        QByteArray before;
        QByteArray after;
    } rows[] = {
        {"no file yet", "",
         "[Connection]\nHostName=\"db.example.hu\"\nPort=5433\nDatabase=\"Varholm_Data\"\nUser=\"könyvelő\"\n"},
        {"a hand-written file",
         "; a comment\n[Connection]\nHostName=old.example.hu\nPassword=secret\nConnectTimeout=30\n\n; views\n[View]\nExtras=true\n",
         "; a comment\n[Connection]\nHostName=\"db.example.hu\"\nConnectTimeout=30\nPort=5433\nDatabase=\"Varholm_Data\"\n"
         "User=\"könyvelő\"\n\n; views\n[View]\nExtras=true\n"},
        {"only other sections", "[View]\nExtras=true",
         "[View]\nExtras=true\n\n[Connection]\nHostName=\"db.example.hu\"\nPort=5433\nDatabase=\"Varholm_Data\"\n"
         "User=\"könyvelő\"\n"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(withConnectionKeys(row.before, entry), row.after);
    }
    ConnectionEntry noPassword = entry;
    noPassword.password.clear();
    EXPECT_TRUE(withConnectionKeys("[Connection]\nPassword=secret\n", noPassword).contains("\nPassword=secret\n"))
        << "none typed: the file's stays";
}

TEST(ConnectionSetupFiles, ValuesComeBackAsTypedThroughTheSettingsReader)
{
    QTemporaryDir dir;
    const PasswordFileAt pgpass(dir.filePath("pgpass"));
    // The folder "new" does not exist yet, so saveConnection has to create it, open to its owner
    // alone.
    const QString path = dir.filePath("new/verolita.ini");
    // Quotes, a backslash, a comma, a semicolon and a leading @ can all be syntax in a settings
    // file, so they show whether the writer's escaping and the reader's parsing agree.
    const ConnectionEntry entry{"", 6543, QStringLiteral(u"a \"b\" c\\d, e; f"), QStringLiteral("@user"), ""};
    QString error;
    ASSERT_TRUE(saveConnection(path, entry, error)) << error.toStdString();
    const ConnectionSettings read = loadSettings(path); // also the reader's check of whose the file is
    EXPECT_EQ(read.HostName, "");
    EXPECT_EQ(read.Port, 6543);
    // The settings hold these texts as bytes in the local encoding, so they are decoded before the
    // comparison.
    EXPECT_EQ(QString::fromLocal8Bit(read.Database.c_str()), entry.database);
    EXPECT_EQ(QString::fromLocal8Bit(read.User.c_str()), entry.user);
    EXPECT_EQ(read.Password, "");
    EXPECT_EQ(modeOf(path), 0600u);
    EXPECT_EQ(modeOf(dir.filePath("new")), 0700u);
    EXPECT_FALSE(QFile::exists(dir.filePath("pgpass"))) << "no password typed: the password file stays as it is";
}

TEST(ConnectionSetupFiles, ThePasswordLineReplacesTheSameConnectionsAndGoesFirstOtherwise)
{
    const ConnectionEntry entry{"db:1", 5432, "Varholm_Data", "user\\x", "p:w\\d"};
    // A colon separates the fields of a password file, so a colon or backslash inside a field gets
    // a backslash before it: db:1 becomes db\:1 and p:w\d becomes p\:w\\d.
    const QByteArray line = "db\\:1:5432:Varholm_Data:user\\\\x:p\\:w\\\\d";
    // libpq takes the first line that matches, so a new line placed after the wildcard would never
    // be used. Lines count as the same connection by host, port, database and user. Two such lines
    // shrink to one, and the comment and the other server's line stay.
    struct Row {
        const char* name;
        QByteArray before;
        QByteArray after;
    } rows[] = {
        {"none yet", "", line + "\n"},
        {"before a wildcard", "*:*:*:*:general\n", line + "\n*:*:*:*:general\n"},
        {"the same connection's, once or twice",
         "# mine\nother:5432:x:y:z\ndb\\:1:5432:Varholm_Data:user\\\\x:old\ndb\\:1:5432:Varholm_Data:user\\\\x:older\n",
         "# mine\nother:5432:x:y:z\n" + line + "\n"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(withPasswordLine(row.before, entry), row.after);
    }
    EXPECT_EQ(withPasswordLine("", {"", 5432, "d", "u", "p"}), "localhost:5432:d:u:p\n")
        << "libpq matches a socket connection to localhost";

    QTemporaryDir dir;
    const PasswordFileAt pgpass(dir.filePath("pgpass"));
    QFile old(dir.filePath("pgpass"));
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("*:*:*:*:general\n");
    old.close();
    // The file starts as 0644, so the save has to narrow the mode of an existing file as well as
    // change its text.
    ASSERT_TRUE(old.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther));
    QString error;
    ASSERT_TRUE(saveConnection(dir.filePath("verolita.ini"), entry, error)) << error.toStdString();
    EXPECT_EQ(readAll(dir.filePath("pgpass")), line + "\n*:*:*:*:general\n");
    EXPECT_EQ(modeOf(dir.filePath("pgpass")), 0600u) << "libpq ignores a password file others can read";
}

class ConnectionDialogTest : public ClusterTest {
protected:
    // Tries the connection with the dialog's fields as they are; the outcome shown.
    QString tryConnection(ConnectionDialog& dialog)
    {
        // The spy has to exist before the click. Its wait counts only signals that arrive after it
        // begins, so the trial must end through the event loop, here within 20 seconds.
        QSignalSpy ended(&dialog, &ConnectionDialog::trialEnded);
        dialog.findChild<QPushButton*>("try")->click();
        EXPECT_TRUE(ended.wait(20000));
        return dialog.findChild<QLabel*>("outcome")->text();
    }
};

TEST_F(ConnectionDialogTest, TriesTheTypedConnectionAndSavesIt)
{
    QTemporaryDir dir;
    const PasswordFileAt pgpass(dir.filePath("pgpass"));
    const ConnectionSettings cluster = clusterSettings();
    // The dialog starts with the cluster's settings in its fields, so the first trial needs no
    // typing.
    ConnectionDialog dialog(dir.filePath("verolita.ini"), cluster);
    EXPECT_EQ(tryConnection(dialog), QStringLiteral(u"A kapcsolat létrejött."));

    dialog.findChild<QLineEdit*>("database")->setText("nincs_ilyen");
    // Only the fixed beginning is compared, since the reason after it varies.
    EXPECT_TRUE(tryConnection(dialog).startsWith(QStringLiteral(u"A kapcsolat nem jött létre: ")));

    // Puts the working database name back, because the saved file is compared with the cluster's
    // settings below.
    dialog.findChild<QLineEdit*>("database")->setText(QString::fromStdString(cluster.Database));
    dialog.findChild<QLineEdit*>("password")->setText("titok");
    dialog.findChild<QPushButton*>("save")->click();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    const ConnectionSettings saved = loadSettings(dir.filePath("verolita.ini"));
    EXPECT_EQ(saved.Database, cluster.Database);
    EXPECT_EQ(saved.Port, cluster.Port);
    // The password is the last field of its line, so the end of the file is enough to find it.
    EXPECT_TRUE(readAll(dir.filePath("pgpass")).endsWith(":titok\n"));
}

TEST_F(ConnectionDialogTest, ClosingDuringATrialAgainstASilentServerEndsAtOnce)
{
    SilentServer silent;
    ConnectionSettings settings = clusterSettings();
    settings.HostName = "127.0.0.1";
    settings.Port = silent.port();
    QTemporaryDir dir;
    // Held by pointer so that the test can destroy the dialog at a chosen moment.
    auto dialog = std::make_unique<ConnectionDialog>(dir.filePath("verolita.ini"), settings);
    dialog->findChild<QPushButton*>("try")->click();
    // Runs the event loop long enough for the trial to be under way. The disabled button then
    // shows that it has not ended.
    QTest::qWait(300);
    EXPECT_FALSE(dialog->findChild<QPushButton*>("try")->isEnabled()) << "the trial still waits";
    QElapsedTimer closing;
    closing.start();
    // Only the destruction is timed. A destructor that waited for the server's answer would
    // overrun the limit, as none comes.
    dialog.reset();
    EXPECT_LT(closing.elapsed(), 2000);
}
