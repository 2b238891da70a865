// The real kel, started as child processes in a temporary home.
#include "AppTestSupport.h"

#include "BytePattern.h"
#include "DownloadListener.h"
#include "LocalPost.h"
#include "TestHttpServer.h"

#include "ScopedEnvironmentVariable.h"
#include "ScreenshotSeed.h"
#include "Settings.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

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

bool hasViewableWindowOfClass(Display* display, Window window, const char* className)
{
    XWindowAttributes attributes {};
    XClassHint hint {};
    if (XGetWindowAttributes(display, window, &attributes) && attributes.map_state == IsViewable
        && XGetClassHint(display, window, &hint))
    {
        const bool matches = hint.res_class != nullptr && std::string(hint.res_class) == className;
        XFree(hint.res_name);
        XFree(hint.res_class);
        if (matches)
            return true;
    }

    Window root = 0, parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    bool found = false;
    if (XQueryTree(display, window, &root, &parent, &children, &count))
    {
        for (unsigned int i = 0; i < count && ! found; ++i)
            found = hasViewableWindowOfClass(display, children[i], className);
        if (children != nullptr)
            XFree(children);
    }
    return found;
}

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

    // A session that ends sends SIGHUP and SIGTERM, sometimes more than once; keep sending until
    // the manager is saving, as a second signal would arrive.
    for (int i = 0; i < 30000 && ! kel.hasEnded() && ! output().contains("Manager shutting down"); ++i)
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
