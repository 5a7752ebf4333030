// The entry of every test binary: the program's application object for the widgets, then GoogleTest.
#include "app/Application.h"
#include "boxes/ErrorBoxes.h"
#include "OwnNetwork.h"
#include "TestCluster.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Stops the binary's shared cluster once all tests have run, whatever their outcome, after
// checking that nothing the program sent in all of them touched a transaction.
class SharedClusterEnvironment : public ::testing::Environment {
public:
    void TearDown() override
    {
        if (TestCluster* cluster = runningSharedCluster()) {
            for (const std::string& text : transactionStatements(sentBy(cluster->log().all(), cluster->loginUser())))
                ADD_FAILURE() << "a transaction statement reached the server: " << text;
        }
        stopSharedCluster();
    }
};

// Where the application's last edge shows an error that escaped every other one: in a test,
// that fails the test.
class EscapedErrors : public ErrorBoxes {
public:
    void showError(const QString& message) override
    {
        ADD_FAILURE() << "an error escaped to the application: " << message.toStdString();
    }
    void showFatal(const QString& kind, const QString& message) override
    {
        ADD_FAILURE() << "an error escaped to the application: " << kind.toStdString() << ": " << message.toStdString();
    }
};

} // namespace

int main(int argc, char** argv)
{
#ifdef VEROLITA_OWN_NETWORK
    enterOwnNetwork(); // before any thread: the cluster and the program under test live in it
#endif
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Root under CI has no session folder; Qt would warn about it in every test binary.
    QTemporaryDir runtimeDir;
    if (qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR") && runtimeDir.isValid())
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtimeDir.path()));
    // The program's own application object, with its backstop for errors in event handlers.
    Application app(argc, argv);
    EscapedErrors escaped;
    app.setErrorBoxes(&escaped);
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::AddGlobalTestEnvironment(new SharedClusterEnvironment);
    return RUN_ALL_TESTS();
}
