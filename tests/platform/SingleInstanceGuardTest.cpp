#include <gtest/gtest.h>

#include "SingleInstanceGuard.h"
#include "ThreadWakeUps.h"

#include <juce_events/juce_events.h>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <future>

namespace
{
SingleInstanceGuard::Timing fastTiming()
{
    SingleInstanceGuard::Timing timing;
    timing.connectionMilliseconds = 300;
    timing.answerMilliseconds = 1000;
    timing.lockWaitMilliseconds = 3000;
    return timing;
}

// Connects to the primary's socket and sends bytes without ending; the caller closes it.
int connectRaw(const juce::File& socketFile)
{
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    const auto path = socketFile.getFullPathName().toStdString();
    path.copy(address.sun_path, path.size());
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0)
    {
        ::close(fd);
        return -1;
    }
    return fd;
}
}

class SingleInstanceGuardTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        base = juce::File::createTempFile("kel-guard");
        ASSERT_TRUE(base.createDirectory());
        folder = base.getChildFile("kel");
    }
    void TearDown() override { base.deleteRecursively(); }

    // Runs claim on another thread while this one dispatches messages, as the primary's message
    // thread does.
    SingleInstanceGuard::Outcome claimWhileDispatching(SingleInstanceGuard& guard, const juce::String& commandLine)
    {
        auto outcome = std::async(std::launch::async, [&] { return guard.claim(commandLine); });
        while (outcome.wait_for(std::chrono::milliseconds(0)) != std::future_status::ready)
            juce::MessageManager::getInstance()->runDispatchLoopUntil(10);
        return outcome.get();
    }

    void startPrimary(SingleInstanceGuard& primary)
    {
        ASSERT_EQ(primary.claim(""), SingleInstanceGuard::Outcome::primary);
        primary.startServer([this](const juce::String& commandLine) { received.add(commandLine); });
    }

    juce::File base;
    juce::File folder;
    juce::StringArray received;
};

TEST_F(SingleInstanceGuardTest, SecondLaunchHandsItsCommandLineOverOnce)
{
    SingleInstanceGuard primary(folder, fastTiming());
    startPrimary(primary);
    struct stat status {};
    ASSERT_EQ(::lstat(folder.getFullPathName().toRawUTF8(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0700u);

    SingleInstanceGuard second(folder, fastTiming());
    EXPECT_EQ(claimWhileDispatching(second, "/install now"), SingleInstanceGuard::Outcome::handedOver);
    juce::MessageManager::getInstance()->runDispatchLoopUntil(50);
    EXPECT_EQ(received, juce::StringArray("/install now"));
}

TEST_F(SingleInstanceGuardTest, AnIdlePrimarySleepsUntilALaunchConnects)
{
    SingleInstanceGuard primary(folder, fastTiming());
    startPrimary(primary);
    const auto started = juce::Time::getMillisecondCounter();
    while (threadWakeUps("KEL_Instance") < 0 && juce::Time::getMillisecondCounter() - started < 10000)
        juce::Thread::sleep(5);

    // Looking for a stop ten times a second would wake it about ten times here.
    const auto before = threadWakeUps("KEL_Instance");
    ASSERT_GE(before, 0);
    juce::Thread::sleep(1000);
    EXPECT_LE(threadWakeUps("KEL_Instance") - before, 2);

    SingleInstanceGuard second(folder, fastTiming());
    EXPECT_EQ(claimWhileDispatching(second, "wake"), SingleInstanceGuard::Outcome::handedOver);
    juce::MessageManager::getInstance()->runDispatchLoopUntil(50);
    EXPECT_EQ(received, juce::StringArray("wake"));
}

TEST_F(SingleInstanceGuardTest, StaleSocketOfADeadPrimaryIsReplaced)
{
    {
        SingleInstanceGuard dead(folder, fastTiming());
        startPrimary(dead);
    }
    // A socket file left behind, as after a crash.
    folder.getChildFile("socket").create();

    SingleInstanceGuard primary(folder, fastTiming());
    startPrimary(primary);
    SingleInstanceGuard second(folder, fastTiming());
    EXPECT_EQ(claimWhileDispatching(second, "x"), SingleInstanceGuard::Outcome::handedOver);
}

TEST_F(SingleInstanceGuardTest, PrimaryShuttingDownHandsOverOnceReleased)
{
    auto closing = std::make_unique<SingleInstanceGuard>(folder, fastTiming());
    startPrimary(*closing);
    closing->stopServer();

    SingleInstanceGuard next(folder, fastTiming());
    auto outcome = std::async(std::launch::async, [&] { return next.claim(""); });
    EXPECT_EQ(outcome.wait_for(std::chrono::milliseconds(300)), std::future_status::timeout) << "waits for the lock";
    closing.reset();
    EXPECT_EQ(outcome.get(), SingleInstanceGuard::Outcome::primary);

    // Past the bound it gives up with a message.
    SingleInstanceGuard::Timing shortWait = fastTiming();
    shortWait.lockWaitMilliseconds = 200;
    SingleInstanceGuard late(folder, shortWait);
    EXPECT_EQ(late.claim(""), SingleInstanceGuard::Outcome::failed);
    EXPECT_TRUE(late.getError().isNotEmpty());
}

TEST_F(SingleInstanceGuardTest, UnsafeFoldersAreRefused)
{
    const auto target = base.getChildFile("elsewhere");
    target.createDirectory();
    ASSERT_EQ(::symlink(target.getFullPathName().toRawUTF8(), folder.getFullPathName().toRawUTF8()), 0);
    SingleInstanceGuard symlinked(folder, fastTiming());
    EXPECT_EQ(symlinked.claim(""), SingleInstanceGuard::Outcome::failed);
    folder.deleteFile();

    folder.createDirectory();
    ::chmod(folder.getFullPathName().toRawUTF8(), 0770);
    SingleInstanceGuard groupWritable(folder, fastTiming());
    EXPECT_EQ(groupWritable.claim(""), SingleInstanceGuard::Outcome::failed);
    EXPECT_TRUE(groupWritable.getError().contains(folder.getFullPathName()));

    if (::getuid() == 0)
    {
        const auto foreign = base.getChildFile("foreign");
        foreign.createDirectory();
        ::chmod(foreign.getFullPathName().toRawUTF8(), 0700);
        ASSERT_EQ(::chown(foreign.getFullPathName().toRawUTF8(), 65534, 65534), 0);
        SingleInstanceGuard foreignOwned(foreign, fastTiming());
        EXPECT_EQ(foreignOwned.claim(""), SingleInstanceGuard::Outcome::failed);
    }

    SingleInstanceGuard tooLong(base.getChildFile(juce::String::repeatedString("d", 120)), fastTiming());
    EXPECT_EQ(tooLong.claim(""), SingleInstanceGuard::Outcome::failed);
}

TEST_F(SingleInstanceGuardTest, SilentOrOversizedClientLeavesThePrimaryAnswering)
{
    SingleInstanceGuard primary(folder, fastTiming());
    startPrimary(primary);

    const int silent = connectRaw(primary.getSocketFile());
    ASSERT_GE(silent, 0);

    const int flooding = connectRaw(primary.getSocketFile());
    ASSERT_GE(flooding, 0);
    auto flood = std::async(std::launch::async, [flooding] {
        const std::string chunk(64 * 1024, 'x');
        for (int i = 0; i < 16; ++i)
            if (::send(flooding, chunk.data(), chunk.size(), MSG_NOSIGNAL) < 0)
                break;
        ::shutdown(flooding, SHUT_WR);
    });

    SingleInstanceGuard second(folder, fastTiming());
    EXPECT_EQ(claimWhileDispatching(second, "after"), SingleInstanceGuard::Outcome::handedOver);
    flood.get();
    ::close(silent);
    ::close(flooding);
    juce::MessageManager::getInstance()->runDispatchLoopUntil(50);
    EXPECT_EQ(received, juce::StringArray("after"));
}
