// The real kel, started as child processes in a temporary home.
#include "AppTestSupport.h"

#include "BytePattern.h"
#include "DownloadListener.h"
#include "LocalPost.h"
#include "TestHttpServer.h"
#include "UserInput.h"

#include "DarkLookAndFeel.h"
#include "MainPrompts.h"
#include "ScopedEnvironmentVariable.h"
#include "ScreenshotSeed.h"
#include "Settings.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <optional>

namespace
{
// A child kel with its standard error in a file.
class KelProcess
{
public:
    KelProcess(const juce::StringArray& arguments, const juce::File& errorFile)
    {
        std::vector<std::string> words { KEL_PROGRAM_PATH };
        for (const auto& argument : arguments)
            words.push_back(argument.toStdString());
        const auto errorPath = errorFile.getFullPathName().toStdString();

        pid = ::fork();
        if (pid == 0)
        {
            const int fd = ::open(errorPath.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
            ::dup2(fd, STDERR_FILENO);
            ::dup2(fd, STDOUT_FILENO);
            std::vector<char*> argv;
            for (auto& word : words)
                argv.push_back(word.data());
            argv.push_back(nullptr);
            ::execv(argv[0], argv.data());
            ::_exit(127);
        }
    }

    ~KelProcess()
    {
        if (pid > 0 && ! status)
        {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
        }
    }

    // The exit status, or nothing when it has not ended within the time.
    std::optional<int> waitForExit(int milliseconds)
    {
        for (int waited = 0; ! status && waited <= milliseconds; waited += 20)
        {
            int raw = 0;
            if (::waitpid(pid, &raw, WNOHANG) == pid)
                status = WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
            else
                juce::Thread::sleep(20);
        }
        return status;
    }

    bool hasEnded()
    {
        int raw = 0;
        if (! status && ::waitpid(pid, &raw, WNOHANG) == pid)
            status = WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
        return status.has_value();
    }

    void terminate() { ::kill(pid, SIGTERM); }
    void killAtOnce() { ::kill(pid, SIGKILL); }
    void hangUp() { ::kill(pid, SIGHUP); }

private:
    pid_t pid = -1;
    std::optional<int> status;
};

bool waitFor(const std::function<bool()>& condition, int milliseconds)
{
    for (int waited = 0; waited <= milliseconds; waited += 50)
    {
        if (condition())
            return true;
        juce::Thread::sleep(50);
    }
    return false;
}

// The first viewable window below window (itself included) that matches, or 0.
Window findViewableWindow(Display* display, Window window, const std::function<bool(Window)>& matches)
{
    XWindowAttributes attributes {};
    if (XGetWindowAttributes(display, window, &attributes) && attributes.map_state == IsViewable && matches(window))
        return window;

    Window root = 0, parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    Window found = 0;
    if (XQueryTree(display, window, &root, &parent, &children, &count))
    {
        for (unsigned int i = 0; i < count && found == 0; ++i)
            found = findViewableWindow(display, children[i], matches);
        if (children != nullptr)
            XFree(children);
    }
    return found;
}

bool hasViewableWindowOfClass(Display* display, Window window, const char* className)
{
    return findViewableWindow(display, window, [&](Window candidate) {
               XClassHint hint {};
               if (! XGetClassHint(display, candidate, &hint))
                   return false;
               const bool matches = hint.res_class != nullptr && std::string(hint.res_class) == className;
               XFree(hint.res_name);
               XFree(hint.res_class);
               return matches;
           })
        != 0;
}

Window findViewableWindowNamed(Display* display, Window window, const juce::String& name)
{
    return findViewableWindow(display, window, [&](Window candidate) {
        // The framework names its windows in UTF-8, which XFetchName does not read.
        XTextProperty windowName {};
        if (! XGetWMName(display, candidate, &windowName) || windowName.value == nullptr)
            return false;
        const bool matches = juce::String::fromUTF8(reinterpret_cast<const char*>(windowName.value),
                                                    static_cast<int>(windowName.nitems))
                          == name;
        XFree(windowName.value);
        return matches;
    });
}

// Where the update question's Update Now button sits inside its window: the question is built
// here as kel builds it, with kel's look and feel.
juce::Rectangle<int> updateNowButtonIn(juce::Rectangle<int>& questionBounds)
{
    if (Languages::getInstance()->getPackIdentities().empty())
        EmbeddedLanguagePacks::registerAll();
    DarkLookAndFeel lookAndFeel;
    juce::LookAndFeel::setDefaultLookAndFeel(&lookAndFeel);
    juce::Rectangle<int> button;
    {
        auto question = AlertWindowPrompts::createUpdateQuestion();
        questionBounds = question->getLocalBounds();
        for (auto* child : question->getChildren())
            if (auto* candidate = dynamic_cast<juce::Button*>(child))
                if (candidate->getButtonText() == Languages::getInstance()->_get("Update_UpdateNow"))
                    button = candidate->getBounds();
    }
    juce::LookAndFeel::setDefaultLookAndFeel(nullptr);
    return button;
}

// Clicks Update Now in kel's update question, as a user would, and waits until the question has
// closed; false when it never showed, never closed, or is not laid out as expected. The window may
// take the click only some time after it is mapped, so it is clicked again while it stays open, at
// long intervals.
bool answerUpdateQuestionWithAClick(const juce::String& windowName)
{
    juce::Rectangle<int> questionBounds;
    const auto button = updateNowButtonIn(questionBounds);
    UserInput input;
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr || button.isEmpty() || ! input.isAvailable())
        return false;
    bool shown = false;
    bool closed = false;
    auto lastClick = juce::Time::getMillisecondCounter() - 10000;
    for (int i = 0; i < 1200 && ! closed; ++i)
    {
        const Window window = findViewableWindowNamed(display, DefaultRootWindow(display), windowName);
        closed = shown && window == 0;
        shown = shown || window != 0;
        XWindowAttributes attributes {};
        if (window != 0 && XGetWindowAttributes(display, window, &attributes)
            && (attributes.width != questionBounds.getWidth() || attributes.height != questionBounds.getHeight()))
        {
            ADD_FAILURE() << "the question is " << attributes.width << "x" << attributes.height << ", not "
                          << questionBounds.getWidth() << "x" << questionBounds.getHeight();
            break;
        }
        if (window != 0 && juce::Time::getMillisecondCounter() - lastClick > 5000)
        {
            int x = 0, y = 0;
            Window child = 0;
            XTranslateCoordinates(display, window, DefaultRootWindow(display), 0, 0, &x, &y, &child);
            input.clickAt(juce::Point<int>(x, y) + button.getCentre());
            lastClick = juce::Time::getMillisecondCounter();
        }
        if (! closed)
            juce::Thread::sleep(50);
    }
    XCloseDisplay(display);
    return closed;
}

// An X server of the test's own, on the first free display number, which the test can take away
// as a crashed display or an ended session does.
class PrivateXServer
{
public:
    PrivateXServer()
    {
        int numberPipe[2];
        if (::pipe(numberPipe) != 0)
            return;
        pid = ::fork();
        if (pid == 0)
        {
            ::close(numberPipe[0]);
            const int quiet = ::open("/dev/null", O_WRONLY);
            ::dup2(quiet, STDOUT_FILENO);
            ::dup2(quiet, STDERR_FILENO);
            const auto fd = std::to_string(numberPipe[1]);
            // Without -noreset the server starts over whenever its last client leaves, and drops the
            // connections it took meanwhile: the test's look for kel's window, which connects and
            // leaves again and again, would then at times cost kel its first connection.
            ::execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-noreset", "-screen", "0", "1024x768x24", "-nolisten",
                     "tcp", (char*) nullptr);
            ::_exit(127);
        }
        ::close(numberPipe[1]);
        // Xvfb writes its number once it takes connections.
        char digits[16] {};
        size_t length = 0;
        pollfd readable { numberPipe[0], POLLIN, 0 };
        while (pid > 0 && length < sizeof(digits) - 1 && ::poll(&readable, 1, 30000) == 1)
        {
            if (::read(numberPipe[0], digits + length, 1) != 1 || digits[length] == '\n')
                break;
            ++length;
        }
        ::close(numberPipe[0]);
        if (length > 0)
            name = ":" + std::string(digits, length);
    }

    ~PrivateXServer() { stop(); }

    bool isRunning() const { return ! name.empty(); }
    const std::string& getName() const { return name; }

    void stop()
    {
        if (pid <= 0)
            return;
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
        pid = -1;
    }

private:
    pid_t pid = -1;
    std::string name;
};

bool kelWindowIsMapped()
{
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr)
        return false;
    const bool found = hasViewableWindowOfClass(display, DefaultRootWindow(display), "kel");
    XCloseDisplay(display);
    return found;
}
}

class KelProgramTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        runtime = home.getFolder().getChildFile("runtime");
        runtime.createDirectory();
        ::chmod(runtime.getFullPathName().toRawUTF8(), 0700);
        runtimeVariable.emplace("XDG_RUNTIME_DIR", runtime.getFullPathName().toStdString());
        errors = home.getFolder().getChildFile("kel-stderr.txt");
    }

    juce::String output() const { return errors.loadFileAsString(); }

    // The extension's port is fixed and shared by everything on this machine.
    static bool isExtensionPortTaken()
    {
        juce::StreamingSocket probe;
        return probe.connect("127.0.0.1", DownloadListener::defaultPort, 200);
    }

    enum class Listening
    {
        yes,
        portTaken, // another program took the port first
        no
    };

    // Waits until the child kel's extension service takes requests.
    Listening waitUntilListening() const
    {
        if (! waitFor([&] { return output().contains("Starting extension service"); }, 30000))
            return Listening::no;
        if (waitFor(isExtensionPortTaken, 10000))
            return Listening::yes;
        return output().contains("already in use") ? Listening::portTaken : Listening::no;
    }

    ScopedTemporaryHome home;
    ScopedEnvironmentVariable feed { "KEL_UPDATE_FEED_BASE", std::string("http://127.0.0.1:9") };
    std::optional<ScopedEnvironmentVariable> runtimeVariable;
    juce::File runtime;
    juce::File errors;
};

TEST_F(KelProgramTest, InstallerLaunchExitsAtOnceWithoutADatabase)
{
    KEL_REQUIRE_DISPLAY();
    KelProcess kel({ "/install" }, errors);
    EXPECT_EQ(kel.waitForExit(20000), std::optional<int>(0)) << output();
    EXPECT_FALSE(Db::getDatabaseFile().exists());
    EXPECT_FALSE(output().contains("Starting Olvex Download Manager!"));
}

// Without a display kel says why in one line and ends before it writes anything: no database,
// no log, no single-instance lock.
TEST_F(KelProgramTest, WithoutADisplayItSaysSoAndTouchesNothing)
{
    struct Case
    {
        std::optional<std::string> display;
        const char* reason;
    };
    const Case cases[] = {
        { std::nullopt, "DISPLAY is not set" },
        { std::string(":4711"), "cannot open display \":4711\"" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.reason);
        const auto emptyHome = home.getFolder().getChildFile("home-" + juce::String(c.display ? "unreachable" : "unset"));
        ASSERT_TRUE(emptyHome.createDirectory());
        ScopedEnvironmentVariable homeVariable("HOME", emptyHome.getFullPathName().toStdString());
        ScopedEnvironmentVariable displayVariable("DISPLAY", c.display);
        errors.deleteFile();

        KelProcess kel({}, errors);
        EXPECT_EQ(kel.waitForExit(20000), std::optional<int>(1)) << output();
        // One line on standard error (a debug build's framework prints its version on standard
        // output first).
        EXPECT_TRUE(output().endsWith("\nkel needs an X11 display: " + juce::String(c.reason) + "\n")
                    || output() == "kel needs an X11 display: " + juce::String(c.reason) + "\n")
            << output();
        EXPECT_EQ(output().indexOf("kel needs"), output().lastIndexOf("kel needs")) << output();
        EXPECT_EQ(emptyHome.getNumberOfChildFiles(juce::File::findFilesAndDirectories, "*"), 0); // hidden ones too
        EXPECT_EQ(runtime.getNumberOfChildFiles(juce::File::findFilesAndDirectories, "*"), 0);
    }
}

TEST_F(KelProgramTest, SecondLaunchShowsTheRunningWindowAndSigtermSavesEverything)
{
    KEL_REQUIRE_DISPLAY();
    const auto seeded = ScreenshotSeed::seed();
    Settings::set("hide_main_window_on_startup", "1");
    Db::deleteInstance();

    KelProcess first({}, errors);
    ASSERT_TRUE(waitFor([&] { return output().contains("Starting extension service"); }, 30000)) << output();
    const auto lines = juce::StringArray::fromLines(output());
    const int startIndex = lines.indexOf("Starting Olvex Download Manager!");
    ASSERT_GE(startIndex, 0) << output();
    for (const auto* line : { "Setting look and feel", "Setting up languages", "Initialising DB",
                              "Starting download manager", "Starting extension service" })
        EXPECT_GT(lines.indexOf(line), startIndex) << line;

    // Started minimised (no tray host here), so the window is not on screen yet.
    EXPECT_TRUE(waitFor([] { return ! kelWindowIsMapped(); }, 3000));

    for (const auto& arguments : { juce::StringArray(), juce::StringArray("/install") })
    {
        const auto secondErrors = home.getFolder().getChildFile("second-stderr.txt");
        KelProcess second(arguments, secondErrors);
        EXPECT_EQ(second.waitForExit(20000), std::optional<int>(0)) << secondErrors.loadFileAsString();
    }
    EXPECT_TRUE(waitFor(kelWindowIsMapped, 10000)) << "the running kel shows its window";

    first.terminate();
    EXPECT_EQ(first.waitForExit(30000), std::optional<int>(0)) << output();
    const auto log = output();
    EXPECT_TRUE(log.contains("Manager shutting down")) << log;
    EXPECT_FALSE(log.contains("Sanitizer")) << log;
    EXPECT_FALSE(log.contains("Leaked objects")) << log;

    Db::init();
    EXPECT_EQ(Db::getInstance()->getDownloads().size(), (size_t) seeded.downloadIds.size());
    Db::deleteInstance();
}

TEST_F(KelProgramTest, FurtherTerminationSignalsDuringShutDownDoNotCutItShort)
{
    KEL_REQUIRE_DISPLAY();
    const auto seeded = ScreenshotSeed::seed();
    Db::deleteInstance();

    KelProcess kel({}, errors);
    ASSERT_TRUE(waitFor([&] { return output().contains("Starting extension service"); }, 30000)) << output();

    // A session that ends sends SIGHUP and SIGTERM, sometimes more than once; keep sending
    // through the whole shut-down, the framework's clean-up after the manager's save included,
    // until the process has ended.
    for (int i = 0; i < 30000 && ! kel.hasEnded(); ++i)
    {
        kel.terminate();
        kel.hangUp();
        ::usleep(1000);
    }
    EXPECT_EQ(kel.waitForExit(30000), std::optional<int>(0)) << output();
    EXPECT_TRUE(output().contains("Manager shutting down")) << output();

    Db::init();
    EXPECT_EQ(Db::getInstance()->getDownloads().size(), (size_t) seeded.downloadIds.size());
    Db::deleteInstance();
}

// A self-update ends the program: once the installer is opened, or when SIGTERM arrives while
// it downloads. Both go through the one shut-down, which saves the downloads.
TEST_F(KelProgramTest, SelfUpdateEndsTheProgramWhenOpenedOrTerminated)
{
    KEL_REQUIRE_DISPLAY();
    for (const bool terminated : { false, true })
    {
        SCOPED_TRACE(terminated ? "SIGTERM during the download" : "installer opened");
        errors.deleteFile();
        Db::init();
        Settings::set("hide_main_window_on_startup", "1"); // the question is the only window shown
        Db::deleteInstance();

        TestHttpServer server;
        TestHttpServer::File installer;
        installer.size = 20000;
        if (terminated)
            installer.stallAfterBytes = 10000; // until the client goes away
        server.serveFile("/kel-999.deb", installer);
        TestHttpServer::Text feedText;
        feedText.body = R"({"version": 999, "urls": {"linux": ")" + server.url("/kel-999.deb") + R"("}})";
        server.serveText("/downloads/update.json", feedText);
        ScopedEnvironmentVariable feedBase("KEL_UPDATE_FEED_BASE", server.url(""));

        // The desktop's opener, as kel finds it on PATH, records what it was given.
        const auto bin = home.getFolder().getChildFile("bin");
        bin.createDirectory();
        const auto openedRecord = home.getFolder().getChildFile("opened.txt");
        openedRecord.deleteFile();
        const auto opener = bin.getChildFile("xdg-open");
        opener.replaceWithText("#!/bin/sh\nprintf '%s\\n' \"$1\" > '" + openedRecord.getFullPathName() + "'\n", false, false, "\n");
        opener.setExecutePermission(true);
        ScopedEnvironmentVariable path("PATH", (bin.getFullPathName() + ":" + juce::SystemStats::getEnvironmentVariable("PATH", "/usr/bin:/bin")).toStdString());

        KelProcess kel({}, errors);
        ASSERT_TRUE(waitFor([&] { return output().contains("A new version is available (999)"); }, 30000)) << output();
        ASSERT_TRUE(answerUpdateQuestionWithAClick("A new version of KEL is available")) << output();
        ASSERT_TRUE(waitFor([&] { return output().contains("Downloading latest version from"); }, 30000)) << output();

        if (terminated)
            kel.terminate();
        EXPECT_EQ(kel.waitForExit(30000), std::optional<int>(0)) << output();
        EXPECT_TRUE(output().contains("Manager shutting down")) << output();
        if (terminated)
        {
            EXPECT_TRUE(output().contains("Update cancelled")) << output();
            EXPECT_FALSE(openedRecord.exists());
        }
        else
        {
            EXPECT_TRUE(waitFor([&] { return openedRecord.existsAsFile(); }, 10000));
            EXPECT_TRUE(openedRecord.loadFileAsString().trim().endsWith("999.deb")) << openedRecord.loadFileAsString();
        }
    }
}

TEST_F(KelProgramTest, BrowserLinkIsDownloadedByteExactAndSigtermEndsCleanly)
{
    KEL_REQUIRE_DISPLAY();
    if (isExtensionPortTaken())
        GTEST_SKIP() << "another program listens on the extension's port";
    constexpr int64_t size = 3 * 1024 * 1024 + 17;
    TestHttpServer server;
    TestHttpServer::File payload;
    payload.size = size;
    server.serveFile("/files/payload.bin", payload);

    KelProcess kel({}, errors);
    const auto listening = waitUntilListening();
    if (listening == Listening::portTaken)
        GTEST_SKIP() << "another program took the extension's port first";
    ASSERT_EQ(listening, Listening::yes) << output();

    const std::string body = R"({"links":[{"url":")" + server.url("/files/payload.bin") + R"("}]})";
    const auto reply = postJsonToLocalPort(DownloadListener::defaultPort, body);
    EXPECT_NE(reply.find("\"Success\":true"), std::string::npos) << reply;

    const auto file = home.getFolder().getChildFile("Downloads").getChildFile("payload.bin");
    EXPECT_TRUE(waitFor([&] { return output().contains("Finished downloading"); }, 60000)) << output();
    EXPECT_TRUE(BytePattern::fileMatches(file.getFullPathName().toStdString(), size));

    kel.terminate();
    EXPECT_EQ(kel.waitForExit(30000), std::optional<int>(0)) << output();
    EXPECT_FALSE(output().contains("Sanitizer")) << output();
}

TEST_F(KelProgramTest, ABrowserLinkAnsweredAsTakenSurvivesAKillRightAfterTheAnswer)
{
    KEL_REQUIRE_DISPLAY();
    if (isExtensionPortTaken())
        GTEST_SKIP() << "another program listens on the extension's port";
    KelProcess kel({}, errors);
    const auto listening = waitUntilListening();
    if (listening == Listening::portTaken)
        GTEST_SKIP() << "another program took the extension's port first";
    ASSERT_EQ(listening, Listening::yes) << output();

    // Nothing listens on port 9: the download never gets a byte, only its row counts here.
    const juce::String url = "http://127.0.0.1:9/kept-after-kill.bin";
    const auto reply = postJsonToLocalPort(DownloadListener::defaultPort, R"({"links":[{"url":")" + url.toStdString() + R"("}]})");
    kel.killAtOnce();
    ASSERT_NE(reply.find("\"Success\":true"), std::string::npos) << reply;
    ASSERT_TRUE(kel.waitForExit(30000).has_value());

    Db::init();
    int found = 0;
    for (const auto& row : Db::getInstance()->getDownloads())
        found += row.source == url ? 1 : 0;
    Db::deleteInstance();
    EXPECT_EQ(found, 1) << "the browser let go of the link, so it must be stored";
}

// Logging out or a crashed display takes the X server away under a running kel: it still stops its
// downloads, saves them and closes the database, as at SIGTERM, without the display.
TEST_F(KelProgramTest, ALostDisplayRunsTheShutDownThatSavesTheDownloads)
{
    PrivateXServer server;
    if (! server.isRunning())
        GTEST_SKIP() << "Xvfb cannot be started";
    const auto seeded = ScreenshotSeed::seed();
    Db::deleteInstance();
    ScopedEnvironmentVariable display("DISPLAY", server.getName());

    KelProcess kel({}, errors);
    ASSERT_TRUE(waitFor(kelWindowIsMapped, 30000)) << output();
    server.stop();

    EXPECT_EQ(kel.waitForExit(30000), std::optional<int>(1)) << output();
    const auto log = output();
    EXPECT_TRUE(log.contains("The connection to the X display was lost")) << log;
    EXPECT_TRUE(log.contains("Manager shutting down")) << log;
    EXPECT_FALSE(log.contains("Sanitizer")) << log;

    Db::init();
    EXPECT_EQ(Db::getInstance()->getDownloads().size(), (size_t) seeded.downloadIds.size());
    Db::deleteInstance();
}
