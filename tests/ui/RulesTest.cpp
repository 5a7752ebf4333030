/*
 * Checks the rules that work without a database server: the wording of the error boxes, the title
 * made from the program's file name, and which settings files are accepted with which values. The
 * settings tests write a small file into a temporary directory, load it, and compare either the
 * values read or the text of the SettingsError thrown. The table-driven ones put each row's name
 * or input into the trace, so a failure tells which case broke. Connection and view settings are
 * loaded by separate functions, which can also share one SettingsFile.
 */
#include "app/AppTitle.h"
#include "boxes/ErrorBoxes.h"
#include "CapturedWarnings.h"
#include "settings/Settings.h"
#include "settings/ViewSettings.h"
#include "SettingsFiles.h"
#include "Thrown.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

// The last character decides: a period is added only if that character has a higher code than the
// period itself. The slash, the colon, digits and letters do, while "!", ")" and the comma do not.
// A final period is not doubled and an empty message stays empty.
TEST(ErrorBoxText, PeriodOnlyAfterCharactersThatSortAfterIt)
{
    struct Row {
        const char* message;
        const char* shown;
    } rows[] = {
        {"", ""},
        {"Connection refused", "Connection refused."},
        {"Port 5432", "Port 5432."},
        {"PingServer error!", "PingServer error!"},
        {"Done.", "Done."},
        {"(Text exceeds memo capacity)", "(Text exceeds memo capacity)"},
        {"ends in a comma,", "ends in a comma,"},
        {"ends in a slash/", "ends in a slash/."},
        {"ends in a colon:", "ends in a colon:."},
        {"hibás sor á", "hibás sor á."},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.message);
        EXPECT_EQ(withPeriod(QString::fromUtf8(row.message)), QString::fromUtf8(row.shown));
    }
}

TEST(ErrorBoxText, FatalBoxNamesKindAndModuleBeforeTheMessage)
{
    // The message goes through the same period rule as in the plain error box, so "refused" gets
    // its period here.
    EXPECT_EQ(MessageBoxes::fatalText("SqlError", "verolita", "SQL Error: connection refused"),
              "Exception SqlError in module verolita.\nSQL Error: connection refused.");
}

// Both boxes show a message that looks like markup as it is.
TEST(ErrorBoxText, BoxesShowMarkupAsPlainText)
{
    // Read as rich text, the tags would vanish and the two spaces would shrink to one.
    const QString markup = QStringLiteral("ERROR:  <b>bad</b><br>row");
    MessageBoxes boxes("Project1", "verolita");
    const std::function<void()> shows[] = {
        [&] { boxes.showError(markup); },
        [&] { boxes.showFatal("SqlError", markup); },
    };
    for (const auto& show : shows) {
        // Shows after the call that a box was really met. It is only compared with null then,
        // since the box may no longer exist.
        QMessageBox* shown = nullptr;
        // Starts with a value other than the expected one, so the check cannot pass unless the
        // timer has read a box.
        Qt::TextFormat format = Qt::AutoText;
        QTimer closer;
        QObject::connect(&closer, &QTimer::timeout, [&] {
            if ((shown = qobject_cast<QMessageBox*>(QApplication::activeModalWidget()))) {
                // text() returns the string as it was set, whatever the format. Only the format
                // tells whether the tags are shown as characters.
                format = shown->textFormat();
                EXPECT_TRUE(shown->text().contains(markup)) << shown->text().toStdString();
                shown->accept();
            }
        });
        closer.start(10);
        show();
        ASSERT_NE(shown, nullptr);
        EXPECT_EQ(format, Qt::PlainText);
    }
}

// The name runs from the last slash to the first dot after it, so "/opt/app.d/VEROLITA.tar.gz"
// gives VEROLITA and ".hidden" gives nothing. A name all in capitals keeps only its first one,
// accented letters included, while a lower-case name stays as it is.
TEST(ApplicationTitle, FromTheProgramFileName)
{
    struct Row {
        const char* path;
        const char* title;
    } rows[] = {
        {"PROJECT1.EXE", "Project1"},
        {"/usr/local/bin/verolita", "verolita"},
        {"/opt/app.d/VEROLITA.tar.gz", "Verolita"},
        {"/opt/x/a", "a"},
        {"/opt/x/.hidden", ""},
        {"/opt/x/ÁRVÍZ.bin", "Árvíz"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.path);
        EXPECT_EQ(applicationTitle(QString::fromUtf8(row.path)), QString::fromUtf8(row.title));
    }
}

namespace {

// Others may read the file but not change it. That is accepted as long as the file holds no
// password and refused once it does.
const QFileDevice::Permissions worldReadable = ownerOnly | QFileDevice::ReadGroup | QFileDevice::ReadOther;

} // namespace

TEST(SettingsFile, MissingFileGivesTheDefaults)
{
    const QTemporaryDir dir;
    // A file that does not exist is no error and leaves every setting at its default. This holds
    // for a plain path only: a dangling link, or a missing file named by VEROLITA_CONFIG, is
    // refused.
    const ConnectionSettings s = loadSettings(dir.filePath("none.ini"));
    EXPECT_EQ(s.HostName, "");
    EXPECT_EQ(s.Port, 5432);
    EXPECT_EQ(s.Database, "Varholm_Data");
    EXPECT_EQ(s.User, "VarholmUser");
    EXPECT_EQ(s.Password, "");
    EXPECT_EQ(s.ConnectTimeout, 15);
    EXPECT_EQ(s.KeepalivesIdle, 10);
    EXPECT_EQ(s.KeepalivesInterval, 3);
    EXPECT_EQ(s.KeepalivesCount, 3);
    EXPECT_EQ(s.TcpUserTimeout, 0);
}

TEST(SettingsFile, ValuesAreReadWithQSettingsEscapes)
{
    const QTemporaryDir dir;
    // The backslashes are doubled for C++, so the file itself holds Szab\xf3 and "pa\\ss'wo;rd".
    // The quotes around the database name keep its comma from splitting the value into a list.
    const QString path = writeSettingsFile(dir,
                                   "[Connection]\nHostName=db.example\nPort=15432\nDatabase=\"Adatok, 2024\"\n"
                                   "User=Szab\\xf3\nPassword=\"pa\\\\ss'wo;rd\"\nConnectTimeout=3\n"
                                   "KeepalivesIdle=0\nKeepalivesInterval=32767\nKeepalivesCount=127\n"
                                   "TcpUserTimeout=20001\n",
                                   ownerOnly);
    const ConnectionSettings s = loadSettings(path);
    EXPECT_EQ(s.HostName, "db.example");
    EXPECT_EQ(s.Port, 15432);
    EXPECT_EQ(s.Database, "Adatok, 2024");
    // QSettings reads \xf3 as the character ó, which is the two bytes c3 b3 in UTF-8.
    EXPECT_EQ(s.User, "Szab\xc3\xb3");
    EXPECT_EQ(s.Password, "pa\\ss'wo;rd");
    EXPECT_EQ(s.ConnectTimeout, 3);
    EXPECT_EQ(s.KeepalivesIdle, 0);
    // This and the next two values lie right at their limits: 32768, 128 and 20000 are refused in
    // the test of invalid settings.
    EXPECT_EQ(s.KeepalivesInterval, 32767);
    EXPECT_EQ(s.KeepalivesCount, 127);
    EXPECT_EQ(s.TcpUserTimeout, 20001);
}

// A value out of range is reported with its key and the text as written. A file that others may
// change is refused with or without a password, one that others may only read just when it holds a
// password.
TEST(SettingsFile, InvalidSettingsFailTheStartWithAClearMessage)
{
    struct Row {
        const char* name;
        QByteArray text;
        QFileDevice::Permissions permissions;
        // A part of the expected message, looked for anywhere in the text, so the words around it
        // may change.
        const char* message;
    } rows[] = {
        {"port zero", "[Connection]\nPort=0\n", ownerOnly, "Port=\"0\""},
        {"port too large", "[Connection]\nPort=65536\n", ownerOnly, "Port=\"65536\""},
        {"port not a number", "[Connection]\nPort=pg\n", ownerOnly, "Port=\"pg\""},
        {"connect time-out of zero, which would wait for ever", "[Connection]\nConnectTimeout=0\n", ownerOnly,
         "ConnectTimeout=\"0\""},
        {"connect time-out not whole seconds", "[Connection]\nConnectTimeout=1.5\n", ownerOnly,
         "ConnectTimeout=\"1.5\""},
        {"keepalive idle time below zero", "[Connection]\nKeepalivesIdle=-1\n", ownerOnly, "KeepalivesIdle=\"-1\""},
        {"keepalive interval beyond what the system takes", "[Connection]\nKeepalivesInterval=32768\n", ownerOnly,
         "KeepalivesInterval=\"32768\""},
        {"keepalive count beyond what the system takes", "[Connection]\nKeepalivesCount=128\n", ownerOnly,
         "KeepalivesCount=\"128\""},
        {"user time-out that would end the ping before its own limit", "[Connection]\nTcpUserTimeout=20000\n",
         ownerOnly, "TcpUserTimeout=\"20000\"; 0, vagy 20000-nél nagyobb egész szám"},
        {"user time-out not a number", "[Connection]\nTcpUserTimeout=30s\n", ownerOnly, "TcpUserTimeout=\"30s\""},
        {"file without a password that the group may change", "[Connection]\nHostName=db.example\n",
         ownerOnly | QFileDevice::WriteGroup, "nem megbízható: a fájlt mások is módosíthatják"},
        {"file without a password that anyone may change", "[View]\nExtras=true\n",
         worldReadable | QFileDevice::WriteOther, "nem megbízható: a fájlt mások is módosíthatják"},
        {"password in a file others may read", "[Connection]\nPassword=Titok123\n", worldReadable,
         "jelszó (Password) áll, de a fájlt mások is olvashatják"},
        {"password in a file the group may change", "[Connection]\nPassword=Titok123\n",
         ownerOnly | QFileDevice::WriteGroup, "jelszó (Password) áll, de a fájlt mások is módosíthatják"},
        {"password in a file anyone may change", "[Connection]\nPassword=Titok123\n",
         ownerOnly | QFileDevice::WriteOther, "jelszó (Password) áll, de a fájlt mások is módosíthatják"},
        {"NUL in a value", QByteArray("[Connection]\nHostName=db\0.example\n", 32), ownerOnly,
         "HostName értékében NUL karakter áll"},
        {"NUL written as an escape", "[Connection]\nPassword=Titok123\\0x\n", ownerOnly,
         "Password értékében NUL karakter áll"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const QTemporaryDir dir;
        const std::string message =
            thrownText<SettingsError>([&] { loadSettings(writeSettingsFile(dir, row.text, row.permissions)); });
        EXPECT_NE(message.find(row.message), std::string::npos) << message;
        // The rows with a password also check that no message repeats it, as the text may end up
        // on screen or in a log.
        EXPECT_EQ(message.find("Titok123"), std::string::npos) << "the password is shown";
    }
}

TEST(SettingsFile, AFileOfAnotherUserIsRefused)
{
    // Changing a file's owner to someone else takes root's rights, so under an ordinary user the
    // test is skipped and does not fail.
    if (geteuid() != 0)
        GTEST_SKIP() << "only root can give a file to another user";
    struct Row {
        const char* name;
        QByteArray text;
        const char* message;
    } rows[] = {
        {"with a password", "[Connection]\nPassword=Titok123\n", "jelszó (Password) áll, de a fájl egy másik felhasználóé"},
        {"without a password: libpq would hand its server the password of ~/.pgpass", "[Connection]\nHostName=db\n",
         "nem megbízható: a fájl egy másik felhasználóé"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const QTemporaryDir dir;
        const QString path = writeSettingsFile(dir, row.text);
        // Root can still read the file after this, so the refusal has to come from the check of
        // the owner and not from a failed open.
        ASSERT_EQ(chown(QFile::encodeName(path).constData(), 65534, 65534), 0);
        const std::string message = thrownText<SettingsError>([&] { loadSettings(path); });
        EXPECT_NE(message.find(row.message), std::string::npos) << message;
        EXPECT_NE(message.find(path.toStdString()), std::string::npos) << message;
    }
}

// Without a password in it, the file may be read by others (as ~/.config's files are by default).
TEST(SettingsFile, AFileOthersMayReadButNotChangeIsAcceptedWithoutAPassword)
{
    const QTemporaryDir dir;
    EXPECT_EQ(loadSettings(writeSettingsFile(dir, "[Connection]\nHostName=db.example\n", worldReadable)).HostName,
              "db.example");
}

TEST(SettingsFile, FilesThatCannotBeReadAsSettingsNameTheFile)
{
    struct Row {
        const char* name;
        // Puts the unusable thing in place inside the row's own directory and returns the path to
        // load.
        std::function<QString(const QTemporaryDir&)> make;
        const char* message;
    } rows[] = {
        {"dangling link",
         [](const QTemporaryDir& dir) {
             // The link exists but its target does not. It must not count as a missing file, or
             // the program would quietly start with the defaults.
             const QString path = dir.filePath("verolita.ini");
             QFile::link(dir.filePath("gone.ini"), path);
             return path;
         },
         "egy nem létező fájlra mutat: "},
        {"bytes that are not UTF-8 text",
         [](const QTemporaryDir& dir) { return writeSettingsFile(dir, "[Connection]\nUser=Szab\xf3\n\x80\xff\xfe"); },
         "nem UTF-8 kódolású szöveg"},
        {"what the INI reader rejects",
         [](const QTemporaryDir& dir) { return writeSettingsFile(dir, "[Connection\nPort=6543\n"); },
         "nem érvényes INI-fájl"},
        {"a folder",
         [](const QTemporaryDir& dir) {
             QDir(dir.path()).mkdir("verolita.ini");
             return dir.filePath("verolita.ini");
         },
         "egy mappa, nem fájl"},
        {"a named pipe",
         [](const QTemporaryDir& dir) {
             // Opening a pipe for reading normally waits for a writer, and there is none here. The
             // file type therefore has to be checked before the open, or this row would hang.
             const QString path = dir.filePath("verolita.ini");
             mkfifo(QFile::encodeName(path).constData(), 0600);
             return path;
         },
         "nem szabályos fájl"},
        {"VEROLITA_CONFIG naming a missing file",
         [](const QTemporaryDir& dir) {
             // The variable makes the missing file an error, where the same path without it would
             // give the defaults.
             qputenv("VEROLITA_CONFIG", QFile::encodeName(dir.filePath("none.ini")));
             return dir.filePath("none.ini");
         },
         "VEROLITA_CONFIG által megadott beállítófájl ("},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const QTemporaryDir dir;
        const QString path = row.make(dir);
        const std::string message = thrownText<SettingsError>([&] { loadSettings(path); });
        // Unset after every row and before the checks, so the variable cannot change how later
        // rows and tests load their files.
        qunsetenv("VEROLITA_CONFIG");
        EXPECT_NE(message.find(path.toStdString()), std::string::npos) << message;
        EXPECT_NE(message.find(row.message), std::string::npos) << message;
    }
}

TEST(SettingsFile, UnknownSectionsAndKeysAreNamedInOneLineOnStandardError)
{
    struct Row {
        const char* name;
        QByteArray text;
        // The names are case-sensitive: Hostname and [connection] are unknown although HostName
        // and [Connection] are known. A key above the first section is listed by its bare name,
        // like "top".
        QStringList unknown;
    } rows[] = {
        {"every known key", "[Connection]\nHostName=h\nPort=1\nDatabase=d\nUser=u\n[View]\nExtras=true\n"
                            "DecodedResponse=false\nStatusMarks=false\nPendingMinutes=5\nRefreshSeconds=0\n", {}},
        {"lower case and unknown", "top=1\n[connection]\nport=5\n[Connection]\nHostname=h\n[Nezet]\nExtras=1\n",
         {"Connection/Hostname", "Nezet/Extras", "connection/port", "top"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const QTemporaryDir dir;
        const SettingsFile file(writeSettingsFile(dir, row.text));
        // Both loaders work on the same file object before it is asked for unknown keys, as each
        // of them deals with only one of the two sections.
        loadSettings(file);
        loadViewSettings(file);
        QStringList unknown = file.unknownKeys();
        // Sorted so that the test does not depend on the order of the keys. Capitals sort before
        // small letters, which is why "connection/port" comes after "Nezet/Extras".
        unknown.sort();
        EXPECT_EQ(unknown, row.unknown);

        QStringList warnings;
        {
            // The inner scope limits the capture to this one call, and the lines are copied out
            // before it ends.
            const CapturedWarnings captured;
            file.warnOfUnknownKeys();
            warnings = captured.lines;
        }
        if (row.unknown.isEmpty()) {
            EXPECT_TRUE(warnings.isEmpty());
            continue;
        }
        // Several unknown keys still give a single warning, which names the file and each of the
        // keys.
        ASSERT_EQ(warnings.size(), 1);
        EXPECT_FALSE(warnings[0].contains(u'\n'));
        EXPECT_TRUE(warnings[0].contains(file.path()));
        for (const QString& key : row.unknown)
            EXPECT_TRUE(warnings[0].contains(key)) << warnings[0].toStdString();
    }
}

TEST(SettingsFile, PasswordlessFileMayBeReadableByOthers)
{
    const QTemporaryDir dir;
    EXPECT_EQ(loadSettings(writeSettingsFile(dir, "[Connection]\nPort=6543\n", worldReadable)).Port, 6543);
}

TEST(SettingsFile, AFolderInPlaceOfTheFileCannotBeRead)
{
    const QTemporaryDir dir;
    // Here the folder itself is passed as the path. Only the type of the exception matters, the
    // wording is checked in the table of unreadable files.
    EXPECT_THROW(loadSettings(dir.path()), SettingsError);
}

// In the first row Extras stands under [Connection], so it does not count as a view key and the
// defaults remain. The other rows show that true, True and 1 are accepted, as are false, FALSE and
// 0.
TEST(ViewSettingsFile, ValuesAndDefaults)
{
    struct Row {
        const char* name;
        QByteArray text;
        // The expected values are filled in by position, so a member added to the middle of
        // ViewSettings would shift them.
        ViewSettings expected;
    } rows[] = {
        {"no section", "[Connection]\nPort=6543\nExtras=true\n", ViewSettings()},
        {"every key",
         "[View]\nExtras=true\nDecodedResponse=1\nStatusMarks=True\nPendingMinutes=45\nRefreshSeconds=60\n"
         "DatabaseNames=true\nAnswerColumns=true\n",
         {true, true, true, 45, 60, true,
          {"Extras", "DecodedResponse", "StatusMarks", "DatabaseNames", "AnswerColumns", "PendingMinutes", "RefreshSeconds"},
          true}},
        {"false and 0 spelt out", "[View]\nExtras=false\nDecodedResponse=0\nStatusMarks=FALSE\nRefreshSeconds=0\n",
         {false, false, false, 15, 0, false, {"Extras", "DecodedResponse", "StatusMarks", "RefreshSeconds"}}},
        {"limits", "[View]\nPendingMinutes=1\nRefreshSeconds=86400\n",
         {false, false, false, 1, 86400, false, {"PendingMinutes", "RefreshSeconds"}}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const QTemporaryDir dir;
        const ViewSettings v = loadViewSettings(writeSettingsFile(dir, row.text));
        EXPECT_EQ(v.Extras, row.expected.Extras);
        EXPECT_EQ(v.DecodedResponse, row.expected.DecodedResponse);
        EXPECT_EQ(v.StatusMarks, row.expected.StatusMarks);
        EXPECT_EQ(v.PendingMinutes, row.expected.PendingMinutes);
        EXPECT_EQ(v.RefreshSeconds, row.expected.RefreshSeconds);
        EXPECT_EQ(v.DatabaseNames, row.expected.DatabaseNames);
        EXPECT_EQ(v.AnswerColumns, row.expected.AnswerColumns);
        // A key counts as given even if its value equals the default, as RefreshSeconds=0 does.
        EXPECT_EQ(v.given, row.expected.given) << "the keys that win over what the window remembers";
    }
    const QTemporaryDir dir;
    // A missing file gives the defaults here as well, with no exception.
    const ViewSettings missing = loadViewSettings(dir.filePath("none.ini"));
    EXPECT_FALSE(missing.Extras);
    EXPECT_EQ(missing.PendingMinutes, 15);
    EXPECT_EQ(missing.RefreshSeconds, 0);
}

// An empty value is an error and does not fall back to the default, and "yes" is not taken for
// true. The numbers 0 and 86401 lie just outside the limits, as 1 minute and 86400 seconds are
// accepted.
TEST(ViewSettingsFile, BadValuesNameTheKeyTheValueAndTheFile)
{
    struct Row {
        QByteArray line;
        const char* message;
    } rows[] = {
        {"Extras=maybe", "Extras=\"maybe\"; "},
        {"DecodedResponse=", "DecodedResponse=\"\"; "},
        {"StatusMarks=yes", "StatusMarks=\"yes\"; "},
        {"PendingMinutes=-3", "PendingMinutes=\"-3\"; "},
        {"PendingMinutes=abc", "PendingMinutes=\"abc\"; "},
        {"PendingMinutes=0", "PendingMinutes=\"0\"; "},
        {"RefreshSeconds=x", "RefreshSeconds=\"x\"; "},
        {"RefreshSeconds=1.5", "RefreshSeconds=\"1.5\"; "},
        {"RefreshSeconds=86401", "RefreshSeconds=\"86401\"; "},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.line.constData());
        const QTemporaryDir dir;
        const QString path = writeSettingsFile(dir, "[View]\n" + row.line + "\n");
        const std::string message = thrownText<SettingsError>([&] { loadViewSettings(path); });
        // rfind() with position 0 can match only at the very start, so the message has to begin
        // with this text. What follows the quoted value is left open.
        EXPECT_EQ(message.rfind("Érvénytelen érték a beállítófájlban (" + path.toStdString() + "): " + row.message, 0), 0u)
            << message;
    }
}
