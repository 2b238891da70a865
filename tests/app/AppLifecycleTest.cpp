#include <gtest/gtest.h>

#include "AppLifecycle.h"
#include "Db.h"
#include "DownloadListener.h"
#include "EmbeddedLanguagePacks.h"
#include "Languages.h"
#include "LogCapture.h"
#include "Manager.h"
#include "ProgramServices.h"
#include "ScopedEnvironmentVariable.h"
#include "ScopedTemporaryHome.h"

#include <stdexcept>
#include <string>
#include <vector>

namespace
{
// Every step records its name; failures and alert answers are scripted.
class RecordingSteps
{
public:
    std::vector<std::string> calls;
    std::vector<int> quitCodes;
    std::vector<juce::String> errorsShown;
    int keyFailuresLeft = 0;
    std::vector<bool> retryAnswers; // consumed in order by the key-store alert
    std::function<void()> duringKeyAlert;

    AppLifecycle::Steps make()
    {
        AppLifecycle::Steps steps;
        steps.installLogger = record("installLogger");
        steps.installLookAndFeel = record("installLookAndFeel");
        steps.registerLanguages = record("registerLanguages");
        steps.initDb = record("initDb");
        steps.setEncryptionKey = [this] {
            calls.push_back("setEncryptionKey");
            return keyFailuresLeft-- <= 0;
        };
        steps.initManager = record("initManager");
        steps.startListener = record("startListener");
        steps.createWindow = record("createWindow");
        steps.showWindow = record("showWindow");
        steps.askToRetryKeyStore = [this] {
            calls.push_back("askToRetryKeyStore");
            if (duringKeyAlert)
                duringKeyAlert();
            const bool retry = retryAnswers.empty() ? false : retryAnswers.front();
            if (! retryAnswers.empty())
                retryAnswers.erase(retryAnswers.begin());
            return retry;
        };
        steps.showStartupError = [this](const juce::String& message) {
            calls.push_back("showStartupError");
            errorsShown.push_back(message);
        };
        steps.quit = [this](int code) {
            calls.push_back("quit");
            quitCodes.push_back(code);
        };
        for (const auto& [name, step] : std::initializer_list<std::pair<const char*, std::function<void()>*>> {
                 { "stopSingleInstanceServer", &steps.stopSingleInstanceServer },
                 { "closeToastsAndMenus", &steps.closeToastsAndMenus },
                 { "deleteListener", &steps.deleteListener },
                 { "deleteWindow", &steps.deleteWindow },
                 { "deleteManager", &steps.deleteManager },
                 { "deleteDb", &steps.deleteDb },
                 { "deleteViewSingletons", &steps.deleteViewSingletons },
                 { "deleteLanguages", &steps.deleteLanguages },
                 { "clearLookAndFeel", &steps.clearLookAndFeel },
                 { "clearLogger", &steps.clearLogger } })
            *step = record(name);
        return steps;
    }

    std::function<void()> record(const char* name)
    {
        return [this, name] { calls.push_back(name); };
    }

    bool called(const std::string& name) const { return std::find(calls.begin(), calls.end(), name) != calls.end(); }
};

const std::vector<std::string> startupLogLines { "Starting Olvex Download Manager!", "Setting look and feel",
                                                 "Setting up languages", "Initialising DB",
                                                 "Starting download manager", "Starting extension service" };
}

TEST(AppLifecycle, StartsEveryServiceInOrderAndLogsTheSixLinesFirst)
{
    RecordingSteps recorder;
    AppLifecycle lifecycle(recorder.make());
    LogCapture log;

    EXPECT_EQ(lifecycle.start(""), AppLifecycle::StartResult::started);

    const std::vector<std::string> expected { "installLogger", "installLookAndFeel", "registerLanguages", "initDb",
                                              "setEncryptionKey", "initManager", "startListener", "createWindow" };
    EXPECT_EQ(recorder.calls, expected);
    const auto lines = log.getLines();
    ASSERT_GE(lines.size(), 6);
    for (size_t i = 0; i < startupLogLines.size(); ++i)
        EXPECT_EQ(lines[(int) i].toStdString(), startupLogLines[i]);
}

TEST(AppLifecycle, InstallerPrefixIsCaseSensitiveAndAnchored)
{
    const std::vector<std::pair<juce::String, bool>> table { { "/install", true },
                                                             { "/installer x", true },
                                                             { "/INSTALL", false },
                                                             { " /install", false },
                                                             { "", false } };
    for (const auto& [commandLine, quits] : table)
    {
        RecordingSteps recorder;
        AppLifecycle lifecycle(recorder.make());
        LogCapture log;
        const auto result = lifecycle.start(commandLine);
        EXPECT_EQ(result == AppLifecycle::StartResult::quitRequested, quits) << commandLine;
        EXPECT_EQ(recorder.called("initDb"), ! quits) << commandLine;
        if (quits)
        {
            EXPECT_EQ(recorder.quitCodes, std::vector<int> { 0 });
            EXPECT_TRUE(log.getLines().isEmpty()) << "the installer's launch writes no log line";
        }
    }
}

TEST(AppLifecycle, KeyStoreFailingTwiceThenRetrySucceeds)
{
    RecordingSteps recorder;
    recorder.keyFailuresLeft = 2;
    recorder.retryAnswers = { true, true };
    AppLifecycle lifecycle(recorder.make());
    LogCapture log;

    EXPECT_EQ(lifecycle.start(""), AppLifecycle::StartResult::started);
    const std::vector<std::string> keyPart(recorder.calls.begin() + 4, recorder.calls.begin() + 9);
    EXPECT_EQ(keyPart, (std::vector<std::string> { "setEncryptionKey", "askToRetryKeyStore", "setEncryptionKey",
                                                   "askToRetryKeyStore", "setEncryptionKey" }));
    EXPECT_TRUE(recorder.called("createWindow"));
}

TEST(AppLifecycle, ExitInKeyStoreAlertStartsNothingFurtherButShutDownStillRuns)
{
    RecordingSteps recorder;
    recorder.keyFailuresLeft = 5;
    recorder.retryAnswers = { false };
    AppLifecycle lifecycle(recorder.make());
    LogCapture log;

    EXPECT_EQ(lifecycle.start(""), AppLifecycle::StartResult::keyStoreRefused);
    EXPECT_EQ(recorder.quitCodes, std::vector<int> { 1 }) << "the program did not start";
    for (const auto* step : { "initManager", "startListener", "createWindow" })
        EXPECT_FALSE(recorder.called(step)) << step;

    lifecycle.shutdown();
    EXPECT_TRUE(recorder.called("deleteDb"));
    EXPECT_TRUE(recorder.called("deleteLanguages"));
}

TEST(AppLifecycle, SecondLaunchDuringKeyAlertShowsTheWindowOnceItExists)
{
    RecordingSteps recorder;
    recorder.keyFailuresLeft = 1;
    recorder.retryAnswers = { true };
    AppLifecycle lifecycle(recorder.make());
    recorder.duringKeyAlert = [&] { lifecycle.anotherInstanceStarted(); };
    LogCapture log;

    lifecycle.start("");
    const auto created = std::find(recorder.calls.begin(), recorder.calls.end(), "createWindow");
    ASSERT_NE(created, recorder.calls.end());
    ASSERT_NE(created + 1, recorder.calls.end());
    EXPECT_EQ(*(created + 1), "showWindow");
    EXPECT_EQ(std::count(recorder.calls.begin(), recorder.calls.end(), "showWindow"), 1);

    lifecycle.anotherInstanceStarted();
    EXPECT_EQ(std::count(recorder.calls.begin(), recorder.calls.end(), "showWindow"), 2);
}

TEST(AppLifecycle, FailingStepIsShownAndQuitsWithStatusOneWithoutStartingLaterSteps)
{
    struct Case
    {
        const char* failingStep;
        std::function<void()> raise;
        std::vector<const char*> neverCalled;
    };
    const std::vector<Case> cases {
        { "initDb", [] { throw DbInitError("file is not a database", juce::File("/tmp/x/kel.db")); },
          { "setEncryptionKey", "initManager", "startListener", "createWindow" } },
        { "initManager", [] { throw DbError("database is locked"); }, { "startListener", "createWindow" } },
        { "startListener", [] { throw std::runtime_error("no thread"); }, { "createWindow" } },
        { "createWindow", [] { throw std::runtime_error("no window"); }, {} },
    };

    for (const auto& testCase : cases)
    {
        RecordingSteps recorder;
        auto steps = recorder.make();
        std::function<void()>* target = nullptr;
        const std::string name = testCase.failingStep;
        if (name == "initDb") target = &steps.initDb;
        if (name == "initManager") target = &steps.initManager;
        if (name == "startListener") target = &steps.startListener;
        if (name == "createWindow") target = &steps.createWindow;
        *target = testCase.raise;
        AppLifecycle lifecycle(steps);
        LogCapture log;

        EXPECT_EQ(lifecycle.start(""), AppLifecycle::StartResult::failed) << name;
        EXPECT_EQ(recorder.quitCodes, std::vector<int> { 1 }) << name;
        ASSERT_EQ(recorder.errorsShown.size(), 1u) << name;
        for (const auto* step : testCase.neverCalled)
            EXPECT_FALSE(recorder.called(step)) << name << " then " << step;
        EXPECT_TRUE(log.getLines().joinIntoString("\n").contains("Start-up failed")) << name;
    }
}

// The start-up alert speaks the user's language, as its title does; a database error names the
// file and SQLite's reason.
TEST(AppLifecycle, StartupErrorIsTranslatedAndADatabaseErrorNamesTheFile)
{
    ScopedTemporaryHome home;
    EmbeddedLanguagePacks::registerAll();
    auto* languages = Languages::getInstance();
    const auto otherFile = juce::File("/tmp/x/kel.db");
    struct Case
    {
        std::function<juce::String()> describe;
        const char* key;
        juce::String expected;
    };
    const std::vector<Case> cases {
        { [&] { return AppLifecycle::describeStartupError(DbInitError("file is not a database", otherFile)); },
          "Error_DatabaseNotOpened",
          languages->_get("Error_DatabaseNotOpened").replace("{0}", otherFile.getFullPathName().quoted())
              .replace("{1}", "file is not a database") },
        { [] { return AppLifecycle::describeStartupError(DbError("disk I/O error")); }, "Error_DatabaseNotOpened",
          languages->_get("Error_DatabaseNotOpened").replace("{0}", Db::getDatabaseFile().getFullPathName().quoted())
              .replace("{1}", "disk I/O error") },
        { [] { return AppLifecycle::describeStartupError(std::runtime_error("no thread")); }, "Error_StartupFailed",
          languages->_get("Error_StartupFailed").replace("{0}", "no thread") },
    };
    for (const auto& c : cases)
    {
        EXPECT_NE(languages->_get(c.key), c.key) << "the pack has it";
        EXPECT_EQ(c.describe(), c.expected) << c.key;
    }
    EXPECT_TRUE(cases[1].expected.contains(Db::getDatabaseFile().getFullPathName()));
    Languages::deleteInstance();
}

TEST(AppLifecycle, ShutDownStopsTheListenerBeforeTheWindowAndTheManagerBeforeTheDatabase)
{
    RecordingSteps recorder;
    AppLifecycle lifecycle(recorder.make());
    lifecycle.shutdown();
    const std::vector<std::string> expected { "stopSingleInstanceServer", "closeToastsAndMenus", "deleteListener",
                                              "deleteWindow", "deleteManager", "deleteDb", "deleteViewSingletons",
                                              "deleteLanguages", "clearLookAndFeel", "clearLogger" };
    EXPECT_EQ(recorder.calls, expected);
}

TEST(AppLifecycle, ShutDownWithoutADisplaySavesAndClosesTheServicesAndLeavesTheWindowsAlone)
{
    RecordingSteps recorder;
    AppLifecycle lifecycle(recorder.make());
    lifecycle.shutdownWithoutDisplay();
    const std::vector<std::string> expected { "stopSingleInstanceServer", "deleteListener", "deleteManager",
                                              "deleteDb" };
    EXPECT_EQ(recorder.calls, expected);
}

// The program's own service steps against a temporary home.
class ProgramServicesTest : public ::testing::Test
{
protected:
    ScopedTemporaryHome home;
    ScopedEnvironmentVariable feed { "KEL_UPDATE_FEED_BASE", "http://127.0.0.1:9" };
    LogCapture log;
    RecordingSteps recorder;

    AppLifecycle::Steps programSteps()
    {
        auto steps = ProgramServices::serviceSteps();
        auto recorded = recorder.make();
        steps.installLogger = recorded.installLogger;
        steps.installLookAndFeel = recorded.installLookAndFeel;
        steps.createWindow = recorded.createWindow;
        steps.showWindow = recorded.showWindow;
        steps.askToRetryKeyStore = recorded.askToRetryKeyStore;
        steps.showStartupError = recorded.showStartupError;
        steps.quit = recorded.quit;
        // The listener's fixed port may be taken by another test process; the deletion order is
        // what is checked here.
        steps.startListener = [] { DownloadListener::getInstance(); };
        return steps;
    }
};

TEST_F(ProgramServicesTest, ShutDownLeavesNoServiceBehind)
{
    AppLifecycle lifecycle(programSteps());
    ASSERT_EQ(lifecycle.start(""), AppLifecycle::StartResult::started);
    ASSERT_NE(Manager::getInstanceWithoutCreating(), nullptr);

    lifecycle.shutdown();
    EXPECT_EQ(DownloadListener::getInstanceWithoutCreating(), nullptr);
    EXPECT_EQ(Manager::getInstanceWithoutCreating(), nullptr);
    EXPECT_EQ(Db::getInstanceWithoutCreating(), nullptr);
    EXPECT_TRUE(log.getLines().contains("Manager shutting down"));
}

TEST_F(ProgramServicesTest, DatabaseThatIsNotADatabaseIsReportedAndLeftAsFound)
{
    const auto file = Db::getDatabaseFile();
    file.getParentDirectory().createDirectory();
    const juce::String garbage = "this is not a database, just some text that must stay exactly as it is";
    ASSERT_TRUE(file.replaceWithText(garbage));

    AppLifecycle lifecycle(programSteps());
    EXPECT_EQ(lifecycle.start(""), AppLifecycle::StartResult::failed);
    EXPECT_EQ(Manager::getInstanceWithoutCreating(), nullptr);
    lifecycle.shutdown();

    EXPECT_EQ(recorder.quitCodes, std::vector<int> { 1 });
    ASSERT_EQ(recorder.errorsShown.size(), 1u);
    EXPECT_TRUE(recorder.errorsShown[0].contains(file.getFullPathName())) << recorder.errorsShown[0];
    EXPECT_EQ(file.loadFileAsString(), garbage);
}
