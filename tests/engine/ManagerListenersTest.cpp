#include "ManagerListeners.h"

#include "ManagerPartsTestSupport.h"

#include <thread>
#include <vector>

namespace
{
class CountingListener final : public ManagerListener
{
public:
    void onQueuesUpdated() override
    {
        ++calls;
        onMessageThread = juce::MessageManager::getInstance()->isThisTheMessageThread();
        if (onCall)
            onCall();
    }

    int calls = 0;
    bool onMessageThread = false;
    std::function<void()> onCall;
};

void queuesUpdated(ManagerListener& listener)
{
    listener.onQueuesUpdated();
}
}

TEST(ManagerListenersTest, AListenerRemovedDuringARoundIsNotCalledAfterwards)
{
    ManagerListeners listeners;
    CountingListener first;
    CountingListener second;
    listeners.add(&first);
    listeners.add(&first);
    listeners.add(&second);
    first.onCall = [&] { listeners.remove(&second); };

    listeners.callEach(queuesUpdated);

    EXPECT_EQ(first.calls, 1) << "added twice, called once";
    EXPECT_EQ(second.calls, 0);
}

TEST(ManagerListenersTest, PostedCallsRunOnTheMessageThreadAndNotAfterClosing)
{
    auto listeners = std::make_shared<ManagerListeners>();
    CountingListener listener;
    listeners->add(&listener);

    std::thread([&] { ManagerListeners::post(listeners, queuesUpdated); }).join();
    ASSERT_TRUE(eventuallyTrue([&] { return listener.calls == 1; }));
    EXPECT_TRUE(listener.onMessageThread);

    ManagerListeners::post(listeners, queuesUpdated);
    listeners->close();
    listeners->add(&listener);
    juce::MessageManager::getInstance()->runDispatchLoopUntil(50);
    EXPECT_EQ(listener.calls, 1) << "a closed list calls nobody, even one added later";
}

TEST(ManagerListenersTest, EveryListenerSeesTheOneNewVersionInfo)
{
    struct VersionListener final : ManagerListener
    {
        void onNewVersionAvailable(Updater::Info* info, bool manual) override
        {
            seen.push_back(info);
            versions.push_back(info->version);
            manuals.push_back(manual);
        }
        std::vector<Updater::Info*> seen;
        std::vector<int> versions;
        std::vector<bool> manuals;
    };
    auto listeners = std::make_shared<ManagerListeners>();
    VersionListener first;
    VersionListener second;
    listeners->add(&first);
    listeners->add(&second);

    auto info = std::make_unique<Updater::Info>();
    info->version = 42;
    ManagerListeners::postNewVersion(listeners, std::move(info), true);
    ASSERT_TRUE(eventuallyTrue([&] { return second.seen.size() == 1; }));

    ASSERT_EQ(first.seen.size(), 1u);
    EXPECT_EQ(first.seen[0], second.seen[0]);
    EXPECT_EQ(first.versions, std::vector<int> { 42 });
    EXPECT_EQ(second.manuals, std::vector<bool> { true });
}

TEST(ManagerListenersTest, OneListChangeNoticeWaitsAtATimeAndAChangeWhileItIsReadPostsAnother)
{
    struct ChangeListener final : ManagerListener
    {
        void onListChanged() override
        {
            ++calls;
            if (onCall)
                onCall();
        }
        int calls = 0;
        std::function<void()> onCall;
    };
    auto listeners = std::make_shared<ManagerListeners>();
    ChangeListener listener;
    listeners->add(&listener);

    std::thread([&] {
        for (int change = 0; change < 5; ++change)
            ManagerListeners::postListChanged(listeners);
    }).join();
    ASSERT_TRUE(eventuallyTrue([&] { return listener.calls >= 1; }));
    juce::MessageManager::getInstance()->runDispatchLoopUntil(50);
    EXPECT_EQ(listener.calls, 1) << "five changes before the notice ran, one notice";

    // A change made while the listeners read is told again.
    listener.onCall = [&] {
        listener.onCall = nullptr;
        ManagerListeners::postListChanged(listeners);
    };
    ManagerListeners::postListChanged(listeners);
    EXPECT_TRUE(eventuallyTrue([&] { return listener.calls == 3; }));
}
