#include <gtest/gtest.h>

#include "KelVersion.h"
#include "LogCapture.h"
#include "ScopedEnvironmentVariable.h"
#include "TestHttpServer.h"
#include "UpdateCheck.h"

#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>
#include <string>

namespace
{
using Clock = std::chrono::steady_clock;

const std::string feedPath = Updater::feedPath;
constexpr auto unableLine = "Unable to get latest version info";
constexpr auto checkingLine = "Checking for latest version";

TestHttpServer::Text feedText(std::string body, int status = 200)
{
    TestHttpServer::Text text;
    text.status = status;
    text.body = std::move(body);
    return text;
}

// Every check of a test goes to the test's own server, found through the environment.
class UpdateCheckTest : public ::testing::Test
{
protected:
    struct Result
    {
        std::unique_ptr<Updater::Info> info;
        bool manual = false;
    };

    void SetUp() override { makeCheck({}); }

    void makeCheck(const Api::Limits& limits)
    {
        check.reset();
        check = std::make_unique<UpdateCheck>(
            [this](std::unique_ptr<Updater::Info> info, bool manual) {
                const std::lock_guard<std::mutex> guard(lock);
                results.push_back({ std::move(info), manual });
                arrived.notify_all();
            },
            limits);
    }

    std::optional<Result> nextResult(std::chrono::milliseconds timeout = std::chrono::seconds(20))
    {
        std::unique_lock<std::mutex> guard(lock);
        if (!arrived.wait_for(guard, timeout, [this] { return !results.empty(); }))
            return std::nullopt;
        auto result = std::move(results.front());
        results.pop_front();
        return result;
    }

    size_t resultCount()
    {
        const std::lock_guard<std::mutex> guard(lock);
        return results.size();
    }

    void waitForFeedRequests(size_t count)
    {
        const auto deadline = Clock::now() + std::chrono::seconds(10);
        while (server.getRequestsFor(feedPath).size() < count && Clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        ASSERT_EQ(server.getRequestsFor(feedPath).size(), count);
    }

    // The log lines written since the given number of lines.
    juce::StringArray linesSince(int first) const
    {
        const auto lines = log.getLines();
        return juce::StringArray(lines.strings.begin() + first, lines.size() - first);
    }

    // Declared first, so that it outlives the check's thread, which writes to it.
    LogCapture log;
    TestHttpServer server;
    ScopedEnvironmentVariable feedBase { Updater::feedBaseVariable, server.url("/") };

    std::mutex lock;
    std::condition_variable arrived;
    std::deque<Result> results;
    std::unique_ptr<UpdateCheck> check;
};
} // namespace

TEST_F(UpdateCheckTest, ReadsTheFeed)
{
    struct Expected
    {
        int version;
        bool updateAvailable;
        juce::String url;
        juce::String changelog;
        juce::String sha256;
    };
    struct Case
    {
        const char* name;
        TestHttpServer::Text reply;
        std::optional<Expected> expected; // nullopt: an empty feed
    };
    const std::string installer = "https://downloads.example.org/kel-47.deb";
    const std::string urls = R"("urls": {"osx": "https://downloads.example.org/kel-47.dmg", "linux": ")" + installer + R"("})";
    const std::string digest = "9F86D081884C7D659A2FEAA0C55AD015A3BF4F1B2B0B822CD15D6C15B0F00A08";

    const Case cases[] = {
        { "version 47 with changelog, time and address",
          feedText(R"({"version": 47, "changelog": "Faster downloads", "released": "2024-05-01T10:00:00Z", )" + urls + "}"),
          Expected { 47, true, installer, "Faster downloads", {} } },
        { "version 46", feedText(R"({"version": 46, )" + urls + "}"), Expected { 46, false, installer, {}, {} } },
        { "version 46 without urls", feedText(R"({"version": 46})"), Expected { 46, false, {}, {}, {} } },
        { "version 46 with null urls", feedText(R"({"version": 46, "urls": null})"), Expected { 46, false, {}, {}, {} } },
        { "version 46 with only another platform's address",
          feedText(R"({"version": 46, "urls": {"osx": "https://downloads.example.org/kel.dmg"}})"),
          Expected { 46, false, {}, {}, {} } },
        { "changelog and time of other types", feedText(R"({"version": 46, "changelog": 5, "released": true})"),
          Expected { 46, false, {}, {}, {} } },
        { "installer on the loopback interface over http",
          feedText(R"({"version": 47, "urls": {"linux": "http://127.0.0.1:8080/kel-47.deb"}})"),
          Expected { 47, true, "http://127.0.0.1:8080/kel-47.deb", {}, {} } },
        { "byte-order mark before the feed", feedText("\xEF\xBB\xBF{\"version\": 46}"), Expected { 46, false, {}, {}, {} } },
        { "sha256 of the installer", feedText(R"({"version": 47, "sha256": ")" + digest + R"(", )" + urls + "}"),
          Expected { 47, true, installer, {}, juce::String(digest).toLowerCase() } },

        { "version as a string", feedText(R"({"version": "47", )" + urls + "}"), std::nullopt },
        { "floating-point version", feedText(R"({"version": 47.0, )" + urls + "}"), std::nullopt },
        { "version beyond an int", feedText(R"({"version": 4294967343, )" + urls + "}"), std::nullopt },
        { "no version", feedText("{" + urls + "}"), std::nullopt },
        { "empty object", feedText("{}"), std::nullopt },
        { "status 404", feedText(R"({"version": 47, )" + urls + "}", 404), std::nullopt },
        { "version 47 without urls", feedText(R"({"version": 47})"), std::nullopt },
        { "version 47 with only another platform's address",
          feedText(R"({"version": 47, "urls": {"osx": "https://downloads.example.org/kel.dmg"}})"), std::nullopt },
        { "captive portal page", feedText("<html><body>Sign in to continue</body></html>"), std::nullopt },
        { "top-level array", feedText("[" R"({"version": 47, )" + urls + "}]"), std::nullopt },
        { "urls not an object", feedText(R"({"version": 46, "urls": ")" + installer + R"("})"), std::nullopt },
        { "platform address not a text", feedText(R"({"version": 46, "urls": {"linux": 47}})"), std::nullopt },
        { "installer over plain http", feedText(R"({"version": 47, "urls": {"linux": "http://downloads.example.org/kel.deb"}})"),
          std::nullopt },
        { "installer over another protocol", feedText(R"({"version": 47, "urls": {"linux": "ftp://downloads.example.org/kel.deb"}})"),
          std::nullopt },
        { "sha256 one digit short", feedText(R"({"version": 47, "sha256": ")" + digest.substr(1) + R"(", )" + urls + "}"),
          std::nullopt },
        { "sha256 not hex", feedText(R"({"version": 47, "sha256": ")" + std::string(64, 'g') + R"(", )" + urls + "}"),
          std::nullopt },
        { "sha256 not a text", feedText(R"({"version": 47, "sha256": 12, )" + urls + "}"), std::nullopt },
        { "body over 1 MiB", feedText(R"({"version": 47, "changelog": ")" + std::string(1024 * 1024, 'x') + R"(", )" + urls + "}"),
          std::nullopt },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        server.serveText(feedPath, c.reply);
        const int firstLine = log.getLines().size();

        check->request(false);
        auto result = nextResult();
        ASSERT_TRUE(result.has_value());
        EXPECT_FALSE(result->manual);

        const auto lines = linesSince(firstLine);
        EXPECT_EQ(lines[0], checkingLine);
        if (!c.expected)
        {
            EXPECT_EQ(result->info, nullptr);
            EXPECT_TRUE(lines.contains(unableLine));
            continue;
        }

        EXPECT_FALSE(lines.contains(unableLine));
        ASSERT_NE(result->info, nullptr);
        const auto& info = *result->info;
        EXPECT_EQ(info.version, c.expected->version);
        EXPECT_EQ(info.currentVersion, 46);
        EXPECT_EQ(info.updateAvailable, c.expected->updateAvailable);
        EXPECT_EQ(info.url, c.expected->url);
        EXPECT_EQ(info.changelog, c.expected->changelog);
        EXPECT_EQ(info.sha256, c.expected->sha256);
    }
}

TEST_F(UpdateCheckTest, ReadsTheReleaseTime)
{
    server.serveText(feedPath, feedText(R"({"version": 46, "released": "2024-05-01T10:00:00Z"})"));
    check->request(false);
    const auto result = nextResult();
    ASSERT_TRUE(result && result->info);
    EXPECT_EQ(result->info->released.toMilliseconds(), 1714557600000);
}

TEST_F(UpdateCheckTest, AsksForThisPlatformWithAFreshRandomNumber)
{
    server.serveText(feedPath, feedText(R"({"version": 46})"));
    check->request(false);
    ASSERT_TRUE(nextResult());
    check->request(false);
    ASSERT_TRUE(nextResult());

    const auto requests = server.getRequestsFor(feedPath);
    ASSERT_EQ(requests.size(), 2u);
    std::vector<double> randoms;
    for (const auto& request : requests)
    {
        const std::string prefix = "os=linux&r=";
        ASSERT_EQ(request.query.compare(0, prefix.size(), prefix), 0) << request.query;
        EXPECT_EQ(request.userAgent, "kel/" + std::to_string(kel::currentVersion));
        const auto random = std::stod(request.query.substr(prefix.size()));
        EXPECT_GE(random, 0.0);
        EXPECT_LT(random, 1.0);
        randoms.push_back(random);
    }
    EXPECT_NE(randoms[0], randoms[1]);
}

TEST(UpdateFeedAddress, BuiltInBaseIsHttpsAndTheEnvironmentReplacesIt)
{
    {
        const ScopedEnvironmentVariable unset(Updater::feedBaseVariable, std::nullopt);
        EXPECT_TRUE(Updater::getFeedBase().startsWith("https://")) << Updater::getFeedBase();
        EXPECT_TRUE(Api::isSecureAddress(Updater::getFeedAddress())) << Updater::getFeedAddress();
    }
    {
        const ScopedEnvironmentVariable empty(Updater::feedBaseVariable, std::string());
        EXPECT_TRUE(Updater::getFeedBase().startsWith("https://"));
    }
    const ScopedEnvironmentVariable local(Updater::feedBaseVariable, "http://127.0.0.1:4321//");
    EXPECT_EQ(Updater::getFeedBase(), "http://127.0.0.1:4321");
    EXPECT_TRUE(Updater::getFeedAddress().startsWith("http://127.0.0.1:4321/downloads/update.json?os=linux&r="));
}

TEST_F(UpdateCheckTest, ABaseThatIsNotSecureReadsAsAnEmptyFeed)
{
    const ScopedEnvironmentVariable remote(Updater::feedBaseVariable, "http://updates.example.org");
    const int firstLine = log.getLines().size();
    check->request(true);
    const auto result = nextResult();
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(result->info, nullptr);
    EXPECT_TRUE(linesSince(firstLine).contains(unableLine));
}

TEST_F(UpdateCheckTest, RequestsDuringACheckGiveOneMoreCheck)
{
    auto held = feedText(R"({"version": 46})");
    held.held = true;
    server.serveText(feedPath, held);

    check->request(false);
    waitForFeedRequests(1);
    EXPECT_TRUE(check->isBusy());
    check->request(true);
    check->request(true);
    server.releaseHeldResponses();

    const auto first = nextResult();
    const auto second = nextResult();
    ASSERT_TRUE(first && first->info && second && second->info);
    EXPECT_FALSE(first->manual);
    EXPECT_TRUE(second->manual);

    const auto deadline = Clock::now() + std::chrono::seconds(10);
    while (check->isBusy() && Clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_FALSE(check->isBusy());
    EXPECT_EQ(server.getRequestsFor(feedPath).size(), 2u);
    EXPECT_EQ(resultCount(), 0u);

    // Once the user asked, later checks are answered as asked for too.
    check->request(false);
    const auto third = nextResult();
    ASSERT_TRUE(third.has_value());
    EXPECT_TRUE(third->manual);
}

TEST_F(UpdateCheckTest, ASlowFeedEndsAtTheTotalTimeOut)
{
    Api::Limits limits;
    limits.totalTimeoutMilliseconds = 300;
    makeCheck(limits);
    auto held = feedText(R"({"version": 47})");
    held.held = true;
    server.serveText(feedPath, held);

    const int firstLine = log.getLines().size();
    check->request(false);
    const auto result = nextResult(std::chrono::seconds(10));
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(result->info, nullptr);
    EXPECT_TRUE(linesSince(firstLine).contains(unableLine));
}

TEST_F(UpdateCheckTest, DestroyingDuringASlowCheckIsBounded)
{
    auto held = feedText(R"({"version": 47})");
    held.held = true;
    server.serveText(feedPath, held);

    check->request(true);
    waitForFeedRequests(1);
    const int firstLine = log.getLines().size();

    const auto start = Clock::now();
    check.reset();
    EXPECT_LT(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count(), 2000);
    EXPECT_EQ(resultCount(), 0u);
    EXPECT_FALSE(linesSince(firstLine).contains(unableLine));
}
