#include "UpdateCheckRequests.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

namespace
{
class UpdateCheckRequestsTest : public ::testing::Test
{
protected:
    UpdateCheckRequests::Hook recordingHook()
    {
        return [this](bool manual) {
            calls.push_back(manual);
            checkingDuringCall = requests.isChecking();
        };
    }

    juce::CriticalSection lock;
    int wakes = 0;
    UpdateCheckRequests requests { lock, [this] { ++wakes; }, std::make_shared<ManagerListeners>() };
    std::vector<bool> calls;
    bool checkingDuringCall = false;
};
}

TEST_F(UpdateCheckRequestsTest, RequestsBeforeAPassFoldIntoOneCallThatIsManualOnceAnyWas)
{
    requests.setHook(recordingHook());
    requests.request(false);
    requests.request(true);
    requests.request(false);

    requests.runIfRequested();
    requests.runIfRequested();

    EXPECT_EQ(calls, std::vector<bool> { true });
    EXPECT_TRUE(checkingDuringCall);
    EXPECT_FALSE(requests.isChecking());
    EXPECT_FALSE(requests.hasWork());

    requests.request(false);
    requests.runIfRequested();
    EXPECT_EQ(calls, (std::vector<bool> { true, true })) << "a user's request stays answered as one";
}

TEST_F(UpdateCheckRequestsTest, ARequestWaitsForAHookAndEveryChangeWakesTheThread)
{
    EXPECT_TRUE(requests.isRequested()) << "a new owner asks for a check";
    EXPECT_FALSE(requests.hasWork()) << "nothing to hand the request to";
    requests.runIfRequested();
    EXPECT_TRUE(requests.isRequested());

    requests.setHook(recordingHook());
    EXPECT_EQ(wakes, 1);
    EXPECT_TRUE(requests.hasWork());
    requests.runIfRequested();
    EXPECT_EQ(calls, std::vector<bool> { false });

    requests.request(false);
    EXPECT_EQ(wakes, 2);
}

TEST_F(UpdateCheckRequestsTest, AHookThatThrowsEndsTheCheckAndUsesTheRequest)
{
    requests.setHook([](bool) { throw std::runtime_error("feed unreachable"); });
    EXPECT_THROW(requests.runIfRequested(), std::runtime_error);
    EXPECT_FALSE(requests.isChecking());
    EXPECT_FALSE(requests.isRequested());
}

TEST(UpdateCheckRequestsOwnHook, TheHookGivenAtTheStartTakesTheFirstRequestWithoutAWakeUp)
{
    juce::CriticalSection lock;
    int wakes = 0;
    std::vector<bool> calls;
    UpdateCheckRequests requests(lock, [&] { ++wakes; }, std::make_shared<ManagerListeners>(),
                                 [&](bool manual) { calls.push_back(manual); });
    EXPECT_TRUE(requests.hasWork());
    requests.runIfRequested();
    EXPECT_EQ(calls, std::vector<bool> { false });
    EXPECT_EQ(wakes, 0);
}
