#include "ManagerTestSupport.h"

#include "ScopedEnvironmentVariable.h"

#include <optional>

namespace
{
const std::string feedPath = Updater::feedPath;

struct Delivery
{
    int version = 0;
    juce::String url;
    bool manual = false;
    bool onMessageThread = false;
    const Updater::Info* info = nullptr;
};

class RecordingListener final : public Manager::Listener
{
public:
    void onNewVersionAvailable(Updater::Info* info, bool manual) override
    {
        deliveries.push_back({ info->version, info->url, manual,
                               juce::MessageManager::getInstance()->isThisTheMessageThread(), info });
    }

    std::vector<Delivery> deliveries;
};

// The manager checks its feed for real here, against the test's server.
class ManagerUpdateCheckTest : public ManagerFixture
{
protected:
    void SetUp() override
    {
        ManagerFixture::SetUp();
        setSetting("max_concurrent_downloads", 3);
    }

    void TearDown() override
    {
        if (manager != nullptr)
        {
            manager->removeListener(&first);
            manager->removeListener(&second);
        }
        ManagerFixture::TearDown();
    }

    void serveFeed(std::string body, int status = 200)
    {
        TestHttpServer::Text text;
        text.status = status;
        text.body = std::move(body);
        server.serveText(feedPath, text);
    }

    void create()
    {
        auto managerEnvironment = environment();
        managerEnvironment.checkForUpdates = true;
        manager = std::make_unique<Manager>(managerEnvironment);
        manager->addListener(&first);
        manager->addListener(&second);
    }

    size_t feedRequests() const { return server.getRequestsFor(feedPath).size(); }

    // Lets a result that is on its way arrive: the check has ended and the loop ran a while.
    void settle()
    {
        ASSERT_TRUE(eventually([&] { return feedRequests() > 0 && !manager->isCheckingForUpdates(); }));
        juce::MessageManager::getInstance()->runDispatchLoopUntil(100);
    }

    ScopedEnvironmentVariable feedBase { Updater::feedBaseVariable, server.url("") };
    RecordingListener first;
    RecordingListener second;
};

const std::string newerFeed = R"({"version": 47, "changelog": "Faster", "released": "2024-05-01T10:00:00Z",
                                  "urls": {"linux": "https://example.com/kel-47.deb"}})";

TEST_F(ManagerUpdateCheckTest, StartUpCheckReachesEveryListenerOnTheMessageThread)
{
    serveFeed(newerFeed);
    create();
    manager->init();

    ASSERT_TRUE(eventually([&] { return second.deliveries.size() == 1; }));
    ASSERT_EQ(first.deliveries.size(), 1u);
    for (const auto* listener : { &first, &second })
    {
        const auto& delivery = listener->deliveries.front();
        EXPECT_EQ(delivery.version, 47);
        EXPECT_EQ(delivery.url, "https://example.com/kel-47.deb");
        EXPECT_FALSE(delivery.manual) << "the start-up check was not asked for by the user";
        EXPECT_TRUE(delivery.onMessageThread);
    }
    EXPECT_EQ(first.deliveries.front().info, second.deliveries.front().info) << "one info for every listener";

    const auto query = server.getRequestsFor(feedPath).front().query;
    EXPECT_TRUE(juce::String(query).startsWith("os=linux&r=")) << query;

    manager->requestUpdateCheck(true);
    ASSERT_TRUE(eventually([&] { return first.deliveries.size() == 2; }));
    EXPECT_TRUE(first.deliveries.back().manual) << "the menu's check answers as asked for";
    EXPECT_EQ(feedRequests(), 2u);
}

TEST_F(ManagerUpdateCheckTest, ResultsAreDeliveredWhetherOrNotAnUpdateIsAvailable)
{
    serveFeed(R"({"version": 46})");
    create();
    manager->init();
    ASSERT_TRUE(eventually([&] { return first.deliveries.size() == 1; }));
    EXPECT_EQ(first.deliveries.front().version, 46);
}

TEST_F(ManagerUpdateCheckTest, TwoMenuRequestsBeforeTheNextPassGiveOneCheck)
{
    serveFeed(newerFeed);
    create();
    manager->requestUpdateCheck(true);
    manager->requestUpdateCheck(true);
    manager->init();

    ASSERT_TRUE(eventually([&] { return first.deliveries.size() == 1; }));
    settle();
    EXPECT_EQ(feedRequests(), 1u);
    EXPECT_EQ(first.deliveries.size(), 1u);
    EXPECT_TRUE(first.deliveries.front().manual);
}

TEST_F(ManagerUpdateCheckTest, BadFeedsPostNothingAndDownloadsStillStart)
{
    struct Case
    {
        const char* name;
        std::string body;
        int status;
    };
    const std::vector<Case> cases = {
        { "captive portal page", "<html><body>Log in first</body></html>", 200 },
        { "top-level array", R"([{"version": 47}])", 200 },
        { "empty object", "{}", 200 },
        { "not found", R"({"version": 47})", 404 },
        { "urls not an object", R"({"version": 47, "urls": [1]})", 200 },
    };

    int round = 0;
    for (const auto& entry : cases)
    {
        SCOPED_TRACE(entry.name);
        serveFeed(entry.body, entry.status);
        server.clearLog();
        create();
        manager->init();
        settle();
        EXPECT_TRUE(log.getLines().contains("Unable to get latest version info"));
        EXPECT_TRUE(first.deliveries.empty());

        // The manager's thread lives on: a download added after the check still runs to its end.
        auto record = fastRecord("after-" + juce::String(round++), 20000);
        manager->addDownload(record);
        EXPECT_TRUE(eventually([&] { return statusOf(record.id) == DownloadStatus::finished; }));

        manager->removeListener(&first);
        manager->removeListener(&second);
        manager.reset();
    }
}

TEST_F(ManagerUpdateCheckTest, AResultOnItsWayWhenTheManagerGoesReachesNobody)
{
    serveFeed(newerFeed);
    create();
    manager->init();
    // Waits without running the message loop, so the result stays posted.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while ((feedRequests() == 0 || manager->isCheckingForUpdates()) && std::chrono::steady_clock::now() < deadline)
        juce::Thread::sleep(5);
    ASSERT_FALSE(manager->isCheckingForUpdates());
    // The result may already be posted; the manager goes before the loop runs it.
    manager.reset();
    juce::MessageManager::getInstance()->runDispatchLoopUntil(100);
    EXPECT_TRUE(first.deliveries.empty());
}
}
