/*
 * These tests run the whole program through runProgram and check its return value, its message
 * boxes and what reached the server. Since runProgram comes back only when the program ends, a
 * normal run is closed from inside by a timer, and a failed start is watched by an event filter
 * installed beforehand. The server's log then tells in which order statements were released and
 * the session ended. A separate test checks that an error escaping an event handler is reported as
 * a test failure.
 */
#include "UiTest.h"

#include "app/Program.h"
#include "SettingsFiles.h"

#include <QApplication>
#include <QFile>
#include <QTimer>
#include <gtest/gtest-spi.h>
#include <stdexcept>

namespace {

// Finds the main window among the top-level widgets, as runProgram does not hand it out. Returns
// null while none is visible, before the start as well as after the close.
TForm1* shownForm()
{
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (auto* form = qobject_cast<TForm1*>(w); form && form->isVisible())
            return form;
    }
    return nullptr;
}

// Counts the main windows shown anywhere in the application while it lives: a show is
// seen the moment it happens, also before any event loop runs.
class ShownForms : public QObject {
public:
    // A filter on the application object sees the events of all objects in its thread, so no
    // pointer to the window is needed.
    ShownForms() { qApp->installEventFilter(this); }
    ~ShownForms() override { qApp->removeEventFilter(this); }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Show && qobject_cast<TForm1*>(watched))
            ++count;
        // False lets the event go on to its receiver; the filter only counts.
        return false;
    }

    int count = 0;
};

// An object whose handler lets an error escape, as a fault would.
class Throwing : public QObject {
public:
    bool event(QEvent*) override { throw std::runtime_error("escaped fault"); }
};

// A function of its own because EXPECT_NONFATAL_FAILURE takes a statement that cannot use local
// variables of the test.
void sendToThrowing()
{
    Throwing target;
    QEvent event(QEvent::User);
    QCoreApplication::sendEvent(&target, &event);
}

} // namespace

// The tests run under the program's application object: an error that escapes a handler
// reaches its last edge, and there it fails the test.
TEST(TestApplication, AnErrorEscapingAHandlerFailsTheTest)
{
    EXPECT_NONFATAL_FAILURE(sendToThrowing(), "an error escaped to the application: escaped fault");
}

using ProgramTest = UiTest;

TEST_F(ProgramTest, NormalCloseClosesQueriesBeforeTheConnectionAndReturnsZero)
{
    seedRows();
    const QTemporaryDir dir;
    const QString ini = writeSettingsFile(dir, clusterSettings());

    // Closes the window once the first tick has loaded the submissions.
    bool sawBothLists = false;
    // The timer fires inside the event loop that runProgram starts. It looks every 50 ms until the
    // submissions are open, notes the state of both lists and then closes the window.
    QTimer closer;
    QObject::connect(&closer, &QTimer::timeout, [&] {
        TForm1* form = shownForm();
        if (form && form->ZQuery1.Active()) {
            sawBothLists = form->ZQuery3.Active() && form->DBMemo1.toPlainText() == "<a>\n<b/>\n</a>";
            form->close();
        }
    });
    closer.start(50);

    const auto m = mark();
    EXPECT_EQ(runProgram(seams.seams, ini), 0);
    EXPECT_TRUE(sawBothLists);
    EXPECT_EQ(shownForm(), nullptr);

    const std::string user = cluster().loginUser();
    // The server writes its log on its own time, so the test waits for the disconnection entry
    // before it reads the steps.
    ASSERT_TRUE(cluster().log().waitForDisconnection(m));
    const std::vector<Sent> sent = sentSince(m);
    std::vector<std::string> deallocated;
    for (const std::string& step : steps(sent)) {
        if (step.rfind("DEALLOCATE", 0) == 0)
            deallocated.push_back(step);
    }
    EXPECT_EQ(deallocated.size(), 2u) << "the two prepared detail statements";
    // The queries release their statements before the session ends.
    const auto entries = cluster().log().since(m);
    // Both positions start at -1 for "not found". The last DEALLOCATE is compared with the first
    // disconnection of this user, so a missing disconnection fails the check too.
    long lastDeallocate = -1;
    long disconnection = -1;
    for (size_t i = 0; i < entries.size(); ++i) {
        if (entries[i].user != user)
            continue;
        if (entries[i].message.find("DEALLOCATE") != std::string::npos)
            lastDeallocate = long(i);
        if (disconnection < 0 && isDisconnection(entries[i]))
            disconnection = long(i);
    }
    EXPECT_GE(lastDeallocate, 0);
    EXPECT_LT(lastDeallocate, disconnection);
    EXPECT_TRUE(seams.boxes.fatals.isEmpty());
}

TEST_F(ProgramTest, FailedStartShowsTheFatalBoxWithoutAWindowAndReturnsOne)
{
    struct Row {
        const char* name;
        std::function<QString(const QTemporaryDir&)> settingsFile;
        const char* fatal;
    } rows[] = {
        {"server unreachable",
         [this](const QTemporaryDir& dir) {
             ConnectionSettings s = clusterSettings();
             // A free port has no server behind it, so the connection attempt is refused.
             s.Port = freeLoopbackPort();
             return writeSettingsFile(dir, s);
         },
         "SqlError: SQL Error: "},
        {"port out of range",
         [](const QTemporaryDir& dir) { return writeSettingsFile(dir, "[Connection]\nPort=70000\n"); },
         "SettingsError: Érvénytelen érték a beállítófájlban"},
        {"bad view setting",
         [this](const QTemporaryDir& dir) {
             // The connection settings are valid here; only the appended [View] section is wrong,
             // so the failure has to come from it.
             const QString path = writeSettingsFile(dir, clusterSettings());
             QFile file(path);
             file.open(QIODevice::Append);
             file.write("[View]\nRefreshSeconds=x\n");
             return path;
         },
         "SettingsError: Érvénytelen érték a beállítófájlban"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        seams.boxes.fatals.clear();
        const QTemporaryDir dir;
        // Created before the program runs, so a window shown only briefly during the failed start
        // is counted as well.
        const ShownForms shown;

        EXPECT_EQ(runProgram(seams.seams, row.settingsFile(dir)), 1);
        EXPECT_EQ(shown.count, 0);
        // An assertion that stops the test, because the next line reads the first entry.
        ASSERT_EQ(seams.boxes.fatals.size(), 1);
        EXPECT_TRUE(seams.boxes.fatals[0].startsWith(row.fatal)) << seams.boxes.fatals[0].toStdString();
    }
}
