#include <gtest/gtest.h>

#include "Api.h"
#include "TestHttpServer.h"

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

namespace
{
using Clock = std::chrono::steady_clock;

TestHttpServer::Text json(std::string body, int status = 200)
{
    TestHttpServer::Text text;
    text.status = status;
    text.body = std::move(body);
    return text;
}

// A JSON object of exactly size bytes.
std::string jsonOfSize(size_t size)
{
    const std::string head = "{\"pad\":\"";
    const std::string tail = "\"}";
    return head + std::string(size - head.size() - tail.size(), 'x') + tail;
}

int64_t millisecondsSince(Clock::time_point start)
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
}
} // namespace

TEST(Api, SendReadsTheJsonOfA200Reply)
{
    TestHttpServer server;
    server.serveText("/feed", json(R"({"version": 47, "name": "kel"})"));
    server.serveText("/bom", json("\xEF\xBB\xBF{\"version\": 47}"));
    server.serveText("/array", json("[1, 2]"));
    server.serveRedirect("/moved", "/feed", 301);

    EXPECT_EQ(Api::send(server.url("/feed")), nlohmann::json::parse(R"({"version": 47, "name": "kel"})"));
    EXPECT_EQ(Api::send(server.url("/bom")), nlohmann::json::parse(R"({"version": 47})"));
    EXPECT_EQ(Api::send(server.url("/array")), nlohmann::json::parse("[1, 2]"));
    EXPECT_EQ(Api::send(server.url("/moved")), nlohmann::json::parse(R"({"version": 47, "name": "kel"})"));

    const auto byName = "http://localhost:" + std::to_string(server.getPort()) + "/feed";
    EXPECT_EQ(Api::getInt(Api::send(byName), "version"), 47);
}

TEST(Api, EveryFailedFetchGivesNull)
{
    TestHttpServer server;
    const std::string feed = R"({"version": 47})";
    server.serveText("/not-found", json(feed, 404));
    server.serveText("/server-error", json(feed, 500));
    server.serveText("/created", json(feed, 201));
    server.serveText("/portal", json("<html><body>Sign in to the hotel Wi-Fi</body></html>"));
    server.serveText("/truncated", json(R"({"version": 4)"));
    server.serveText("/empty", json(""));
    server.serveText("/not-utf8", json("{\"changelog\": \"\xC3\x28\"}"));
    server.serveText("/deep", json(std::string(100000, '[') + std::string(100000, ']')));
    server.serveRedirect("/to-file", "file:///etc/hostname");
    server.serveRedirect("/to-ftp", "ftp://127.0.0.1:1/feed");
    server.serveRedirect("/loop", "/loop");
    server.serveRedirect("/to-not-found", "/not-found");

    for (const char* path : { "/not-found", "/server-error", "/created", "/portal", "/truncated", "/empty",
                              "/not-utf8", "/deep", "/to-file", "/to-ftp", "/loop", "/to-not-found", "/unknown" })
        EXPECT_TRUE(Api::send(server.url(path)).is_null()) << path;

    TestHttpServer closed;
    closed.stop();
    EXPECT_TRUE(Api::send(closed.url("/feed")).is_null());

    // HTTPS spoken to a plain HTTP server fails the handshake.
    server.serveText("/feed", json(feed));
    EXPECT_TRUE(Api::send("https://127.0.0.1:" + std::to_string(server.getPort()) + "/feed").is_null());
}

TEST(Api, FollowsAtMostFiveRedirects)
{
    TestHttpServer server;
    server.serveText("/feed", json(R"({"version": 47})"));
    for (int hop = 1; hop <= 6; ++hop)
        server.serveRedirect("/hop" + std::to_string(hop), hop == 1 ? "/feed" : "/hop" + std::to_string(hop - 1),
                             hop % 2 == 0 ? 302 : 307);

    EXPECT_EQ(Api::getInt(Api::send(server.url("/hop5")), "version"), 47);
    EXPECT_TRUE(Api::send(server.url("/hop6")).is_null());
}

TEST(Api, RefusesPlainHttpBeyondTheLoopbackInterface)
{
    struct Case { const char* url; bool secure; };
    const Case cases[] = {
        { "https://updates.example.org/downloads/update.json", true },
        { "HTTPS://Updates.Example.org/x", true },
        { "https://93.184.216.34/x", true },
        { "http://127.0.0.1:8080/x", true },
        { "http://127.1.2.3/x", true },
        { "http://localhost:1234/x", true },
        { "http://LOCALHOST/x", true },
        { "http://[::1]:8080/x", true },
        { "http://updates.example.org/x", false },
        { "http://128.0.0.1/x", false },
        { "http://10.0.0.1/x", false },
        { "http://[::2]/x", false },
        { "http://[::ffff:10.0.0.1]/x", false },
        { "http://localhost.example.org/x", false },
        { "http://127.0.0.1.example.org/x", false },
        { "http://127.0.0.1@example.org/x", false },
        { "ftp://127.0.0.1/x", false },
        { "file:///etc/hostname", false },
        { "https://", false },
        { "updates.example.org/x", false },
        { "", false },
    };
    for (const auto& c : cases)
        EXPECT_EQ(Api::isSecureAddress(c.url), c.secure) << c.url;
}

TEST(Api, CapsTheBody)
{
    TestHttpServer server;
    Api::Limits limits;
    limits.maxBodyBytes = 1000;
    for (const bool chunked : { false, true })
    {
        auto fits = json(jsonOfSize(1000));
        auto tooLarge = json(jsonOfSize(1001));
        fits.chunked = tooLarge.chunked = chunked;
        server.serveText("/fits", fits);
        server.serveText("/too-large", tooLarge);

        EXPECT_TRUE(Api::send(server.url("/fits"), limits).is_object()) << "chunked " << chunked;
        EXPECT_TRUE(Api::send(server.url("/too-large"), limits).is_null()) << "chunked " << chunked;
    }

    // The default cap is 1 MiB.
    server.serveText("/large", json(jsonOfSize(1024 * 1024 + 1)));
    EXPECT_TRUE(Api::send(server.url("/large")).is_null());
}

TEST(Api, GivesUpAfterTheTotalTimeOut)
{
    TestHttpServer server;
    auto held = json(R"({"version": 47})");
    held.held = true;
    server.serveText("/feed", held);

    Api::Limits limits;
    limits.totalTimeoutMilliseconds = 300;
    const auto start = Clock::now();
    EXPECT_TRUE(Api::send(server.url("/feed"), limits).is_null());
    const auto elapsed = millisecondsSince(start);
    EXPECT_GE(elapsed, 250);
    EXPECT_LT(elapsed, 5000);

    // A server that sends its headers and then trickles is held to the same bound.
    TestHttpServer::File trickle;
    trickle.size = 100000;
    trickle.bytesPerSecond = 1000;
    server.serveFile("/trickle", trickle);
    limits.maxBodyBytes = 1000000;
    const auto trickleStart = Clock::now();
    EXPECT_TRUE(Api::send(server.url("/trickle"), limits).is_null());
    EXPECT_LT(millisecondsSince(trickleStart), 5000);
}

TEST(Api, StopsWhenAsked)
{
    TestHttpServer server;
    auto held = json(R"({"version": 47})");
    held.held = true;
    server.serveText("/feed", held);

    std::atomic<bool> stop { false };
    std::thread stopper([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        stop = true;
    });
    const auto start = Clock::now();
    EXPECT_TRUE(Api::send(server.url("/feed"), Api::Limits {}, [&] { return stop.load(); }).is_null());
    EXPECT_LT(millisecondsSince(start), 3000);
    stopper.join();
}

TEST(Api, ReadsMembersOfTheRightTypeOnly)
{
    const auto feed = nlohmann::json::parse(R"({
        "text": "Fixes \u00e9", "number": 47, "negative": -3, "quoted": "47", "float": 47.0,
        "big": 4294967343, "tooNegative": -2147483649, "maxInt": 2147483647, "null": null,
        "object": {"a": 1}, "array": [1]
    })");

    EXPECT_EQ(Api::getString(feed, "text", "d"), juce::String(juce::CharPointer_UTF8("Fixes \xc3\xa9")));
    for (const char* key : { "number", "null", "object", "array", "missing" })
        EXPECT_EQ(Api::getString(feed, key, "d"), "d") << key;

    struct IntCase { const char* key; int value; bool found; };
    const IntCase ints[] = {
        { "number", 47, true }, { "negative", -3, true }, { "maxInt", 2147483647, true },
        { "quoted", 0, false }, { "float", 0, false }, { "big", 0, false }, { "tooNegative", 0, false },
        { "null", 0, false }, { "object", 0, false }, { "missing", 0, false },
    };
    for (const auto& c : ints)
    {
        EXPECT_EQ(Api::getInt(feed, c.key), c.value) << c.key;
        EXPECT_EQ(Api::findInt(feed, c.key).has_value(), c.found) << c.key;
    }

    // Documents that are not objects give the defaults rather than a type error.
    for (const auto& other : { nlohmann::json(), nlohmann::json::parse("[1, 2]"), nlohmann::json("text"),
                               nlohmann::json(47) })
    {
        EXPECT_EQ(Api::getString(other, "text", "d"), "d") << other.dump();
        EXPECT_EQ(Api::getInt(other, "number"), 0) << other.dump();
    }
}
