#include <gtest/gtest.h>

#include "ErrorNotice.h"
#include "LogCapture.h"

#include <thread>

namespace
{
class ErrorNoticeTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ErrorNotice::setPresenter([this](const juce::String& message) { shown.add(message); });
    }

    void TearDown() override { ErrorNotice::setPresenter({}); }

    juce::StringArray shown;
};
}

TEST_F(ErrorNoticeTest, OneAlertAtATimeFurtherMessagesOnlyLogged)
{
    LogCapture log;
    ErrorNotice::show("disk full");
    ErrorNotice::show("disk still full");
    EXPECT_EQ(shown, juce::StringArray { "disk full" });
    EXPECT_TRUE(ErrorNotice::isAlertOpen());
    const auto logged = log.getLines().joinIntoString("\n");
    EXPECT_TRUE(logged.contains("disk full")) << logged;
    EXPECT_TRUE(logged.contains("disk still full")) << "a message not shown is still logged";

    ErrorNotice::alertClosed();
    ErrorNotice::show("database locked");
    EXPECT_EQ(shown, (juce::StringArray { "disk full", "database locked" }));
}

TEST_F(ErrorNoticeTest, MessageFromAnotherThreadIsShownOnTheMessageThread)
{
    std::thread worker([] { ErrorNotice::show("from a worker"); });
    worker.join();
    EXPECT_TRUE(shown.isEmpty());

    juce::MessageManager::getInstance()->runDispatchLoopUntil(50);
    EXPECT_EQ(shown, juce::StringArray { "from a worker" });
}
