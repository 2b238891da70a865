// Self-tests of the test HTTP server: each misbehaviour must really happen on the wire, or the
// engine tests built on it would prove nothing.
#include <gtest/gtest.h>

#include "BytePattern.h"
#include "ContentRange.h"
#include "CurlMultiHandle.h"
#include "CurlEasyHandle.h"
#include "CurlTestClient.h"
#include "TestHttpServer.h"

#include <chrono>
#include <thread>

namespace
{
constexpr int64_t fileSize = 100000;

TestHttpServer::File patternFile(int64_t size = fileSize)
{
    TestHttpServer::File file;
    file.size = size;
    return file;
}

auto withRange(const char* range)
{
    return [range](CURL* handle) { curl_easy_setopt(handle, CURLOPT_RANGE, range); };
}

template <typename Condition>
bool eventually(Condition condition, std::chrono::milliseconds timeout = std::chrono::seconds(5))
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!condition())
    {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}
}

TEST(TestHttpServer, ServesThePatternWholeAndInRanges)
{
    TestHttpServer server;
    server.serveFile("/file.bin", patternFile());

    struct Case { const char* range; long status; int64_t first; int64_t last; };
    const Case cases[] = {
        { nullptr, 200, 0, fileSize - 1 },
        { "0-99", 206, 0, 99 },
        { "8000-", 206, 8000, fileSize - 1 },
        { "-10", 206, fileSize - 10, fileSize - 1 },
        { "99990-200000", 206, 99990, fileSize - 1 },
    };
    for (const auto& c : cases)
    {
        const auto reply = CurlTestClient::fetch(server.url("/file.bin"), [&](CURL* handle) {
            if (c.range != nullptr)
                curl_easy_setopt(handle, CURLOPT_RANGE, c.range);
        });
        const auto label = c.range != nullptr ? c.range : "no range";

        ASSERT_EQ(reply.code, CURLE_OK) << label;
        EXPECT_EQ(reply.status, c.status) << label;
        EXPECT_EQ(reply.headers.find("Accept-Ranges"), "bytes") << label;
        EXPECT_EQ(reply.contentLength, c.last - c.first + 1) << label;
        EXPECT_EQ(static_cast<int64_t>(reply.body.size()), c.last - c.first + 1) << label;
        EXPECT_TRUE(BytePattern::matches(reply.body, c.first)) << label;
        if (c.status == 206)
        {
            const auto contentRange = ContentRange::parse(reply.headers.find("Content-Range").value_or(""));
            ASSERT_TRUE(contentRange) << label;
            EXPECT_EQ(contentRange->first, c.first) << label;
            EXPECT_EQ(contentRange->last, c.last) << label;
            EXPECT_EQ(contentRange->total, fileSize) << label;
        }
    }

    const auto beyond = CurlTestClient::fetch(server.url("/file.bin"), withRange("200000-"));
    EXPECT_EQ(beyond.status, 416);
    EXPECT_EQ(beyond.headers.find("Content-Range"), "bytes */100000");
    EXPECT_TRUE(beyond.body.empty());

    EXPECT_EQ(CurlTestClient::fetch(server.url("/missing")).status, 404);
}

TEST(TestHttpServer, PatternCatchesAByteAtTheWrongPlace)
{
    auto data = BytePattern::bytes(4096, 64);
    EXPECT_TRUE(BytePattern::matches(data, 4096));
    EXPECT_FALSE(BytePattern::matches(data, 4097)) << "a shifted range";
    EXPECT_FALSE(BytePattern::matches(data, 4096 + 8)) << "a range one word off";
    data[17] = static_cast<char>(data[17] ^ 1);
    EXPECT_FALSE(BytePattern::matches(data, 4096));
}

TEST(TestHttpServer, AdvertisesRangesAsConfigured)
{
    TestHttpServer server;
    struct Case { TestHttpServer::RangeAdvert advert; const char* acceptRanges; const char* allowHeaders; };
    const Case cases[] = {
        { TestHttpServer::RangeAdvert::acceptRangesBytes, "bytes", nullptr },
        { TestHttpServer::RangeAdvert::accessControlAllowHeadersOnly, nullptr, "Content-Type,Range" },
        { TestHttpServer::RangeAdvert::acceptRangesNone, "none", nullptr },
        { TestHttpServer::RangeAdvert::nothing, nullptr, nullptr },
    };
    for (const auto& c : cases)
    {
        auto file = patternFile(10);
        file.advertise = c.advert;
        server.serveFile("/f", file);

        const auto reply = CurlTestClient::fetch(server.url("/f"));
        const auto expect = [](const char* value) { return value ? std::optional<std::string>(value) : std::nullopt; };
        EXPECT_EQ(reply.headers.find("Accept-Ranges"), expect(c.acceptRanges)) << static_cast<int>(c.advert);
        EXPECT_EQ(reply.headers.find("Access-Control-Allow-Headers"), expect(c.allowHeaders)) << static_cast<int>(c.advert);
    }
}

TEST(TestHttpServer, IgnoredRangeGetsTheWholeFileWith200)
{
    TestHttpServer server;
    auto file = patternFile();
    file.honourRanges = false;
    server.serveFile("/f", file);

    const auto reply = CurlTestClient::fetch(server.url("/f"), withRange("5000-5999"));

    EXPECT_EQ(reply.status, 200);
    EXPECT_EQ(reply.headers.find("Accept-Ranges"), "bytes") << "it still claims to take ranges";
    EXPECT_FALSE(reply.headers.contains("Content-Range"));
    EXPECT_EQ(static_cast<int64_t>(reply.body.size()), fileSize);
    EXPECT_TRUE(BytePattern::matches(reply.body, 0));
    EXPECT_EQ(server.getRequests().at(0).range, "bytes=5000-5999");
}

TEST(TestHttpServer, SendsExtraHeadersAndContentType)
{
    TestHttpServer server;
    auto file = patternFile(10);
    file.contentType = "application/zip";
    file.headers = { { "Content-Disposition", "attachment; filename=\"a;b.zip\"" } };
    server.serveFile("/f", file);

    const auto reply = CurlTestClient::fetch(server.url("/f"));

    EXPECT_EQ(reply.headers.find("content-disposition"), "attachment; filename=\"a;b.zip\"");
    EXPECT_EQ(reply.headers.find("Content-Type"), "application/zip");
}

TEST(TestHttpServer, AsksForCredentials)
{
    TestHttpServer server;
    auto file = patternFile(100);
    file.requiredCredentials = "user:secret";
    server.serveFile("/private", file);
    server.serveStatus("/denied", 401);

    const auto anonymous = CurlTestClient::fetch(server.url("/private"));
    EXPECT_EQ(anonymous.status, 401);
    EXPECT_TRUE(anonymous.headers.find("WWW-Authenticate").value_or("").rfind("Basic", 0) == 0);

    const auto wrong = CurlTestClient::fetch(server.url("/private"), [](CURL* handle) {
        curl_easy_setopt(handle, CURLOPT_USERPWD, "user:guess");
    });
    EXPECT_EQ(wrong.status, 401);

    const auto signedIn = CurlTestClient::fetch(server.url("/private"), [](CURL* handle) {
        curl_easy_setopt(handle, CURLOPT_USERPWD, "user:secret");
    });
    EXPECT_EQ(signedIn.status, 200);
    EXPECT_TRUE(BytePattern::matches(signedIn.body, 0));
    EXPECT_EQ(signedIn.body.size(), 100u);

    EXPECT_EQ(CurlTestClient::fetch(server.url("/denied")).status, 401);
}

TEST(TestHttpServer, FollowsARedirectChainAcrossLoopbackHosts)
{
    TestHttpServer home;
    TestHttpServer away("127.0.0.2");
    ASSERT_EQ(away.url("/").rfind("http://127.0.0.2:", 0), 0u);

    home.serveRedirect("/start", away.url("/hop"), 301);
    away.serveRedirect("/hop", home.url("/file"));
    home.serveFile("/file", patternFile());

    const auto reply = CurlTestClient::fetch(home.url("/start"), [](CURL* handle) {
        curl_easy_setopt(handle, CURLOPT_FOLLOWLOCATION, 1L);
    });

    ASSERT_EQ(reply.code, CURLE_OK);
    EXPECT_EQ(reply.status, 200);
    EXPECT_EQ(reply.redirects, 2);
    EXPECT_TRUE(BytePattern::matches(reply.body, 0));
    ASSERT_EQ(away.getRequests().size(), 1u);
    EXPECT_EQ(away.getRequests()[0].host, "127.0.0.2:" + std::to_string(away.getPort()));
    ASSERT_EQ(home.getRequests().size(), 2u);
    EXPECT_EQ(home.getRequestsFor("/file").size(), 1u);
}

TEST(TestHttpServer, LogsTheRequestHeadersThatMatter)
{
    TestHttpServer server;
    server.serveFile("/f", patternFile(1000));

    CurlTestClient::fetch(server.url("/f"), [](CURL* handle) {
        curl_easy_setopt(handle, CURLOPT_RANGE, "10-19");
        curl_easy_setopt(handle, CURLOPT_COOKIE, "session=abc");
        curl_easy_setopt(handle, CURLOPT_REFERER, "http://example.test/page");
        curl_easy_setopt(handle, CURLOPT_USERPWD, "u:p");
    });
    CurlTestClient::fetch(server.url("/f"), [](CURL* handle) { curl_easy_setopt(handle, CURLOPT_NOBODY, 1L); });

    const auto requests = server.getRequestsFor("/f");
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].method, "GET");
    EXPECT_EQ(requests[0].range, "bytes=10-19");
    EXPECT_EQ(requests[0].cookie, "session=abc");
    EXPECT_EQ(requests[0].referer, "http://example.test/page");
    EXPECT_EQ(requests[0].host, "127.0.0.1:" + std::to_string(server.getPort()));
    EXPECT_EQ(requests[0].authorization, "Basic dTpw");
    EXPECT_EQ(requests[0].openConnections, 1);
    EXPECT_EQ(requests[1].method, "HEAD");
    EXPECT_TRUE(requests[1].cookie.empty());

    server.clearLog();
    EXPECT_TRUE(server.getRequests().empty());
}

TEST(TestHttpServer, HeadGivesTheHeadersWithoutBody)
{
    TestHttpServer server;
    auto file = patternFile();
    file.stallAfterBytes = 0; // a body would never come
    server.serveFile("/f", file);

    const auto reply = CurlTestClient::fetch(server.url("/f"), [](CURL* handle) {
        curl_easy_setopt(handle, CURLOPT_NOBODY, 1L);
        curl_easy_setopt(handle, CURLOPT_TIMEOUT_MS, 5000L);
    });

    EXPECT_EQ(reply.code, CURLE_OK);
    EXPECT_EQ(reply.status, 200);
    EXPECT_EQ(reply.contentLength, fileSize);
    EXPECT_EQ(reply.headers.find("Accept-Ranges"), "bytes");
    EXPECT_TRUE(reply.body.empty());
}

TEST(TestHttpServer, BodiesEndTheWayTheFileSays)
{
    struct Case
    {
        const char* what;
        TestHttpServer::File file;
        CURLcode code;
        int64_t bodyBytes;
        curl_off_t contentLength;
    };
    const auto file = [](auto change) {
        auto f = patternFile();
        change(f);
        return f;
    };
    const Case cases[] = {
        { "closes after K bytes", file([](auto& f) { f.closeAfterBytes = 3000; }), CURLE_PARTIAL_FILE, 3000, fileSize },
        { "claims more than it sends", file([](auto& f) { f.announcedLength = fileSize + 500; }), CURLE_PARTIAL_FILE, fileSize, fileSize + 500 },
        { "claims less than the file", file([](auto& f) { f.announcedLength = 700; }), CURLE_OK, 700, 700 },
        { "chunked without length", file([](auto& f) { f.chunked = true; }), CURLE_OK, fileSize, -1 },
        { "chunked and cut short", file([](auto& f) { f.chunked = true; f.closeAfterBytes = 2000; }), CURLE_PARTIAL_FILE, 2000, -1 },
        { "Content-Length 0", patternFile(0), CURLE_OK, 0, 0 },
        { "chunked and empty", file([](auto& f) { f.chunked = true; f.size = 0; }), CURLE_OK, 0, -1 },
    };

    TestHttpServer server;
    for (const auto& c : cases)
    {
        server.serveFile("/f", c.file);
        const auto reply = CurlTestClient::fetch(server.url("/f"), [](CURL* handle) {
            curl_easy_setopt(handle, CURLOPT_TIMEOUT_MS, 10000L);
        });

        EXPECT_EQ(reply.code, c.code) << c.what;
        EXPECT_EQ(reply.status, 200) << c.what;
        EXPECT_EQ(static_cast<int64_t>(reply.body.size()), c.bodyBytes) << c.what;
        EXPECT_TRUE(BytePattern::matches(reply.body, 0)) << c.what;
        EXPECT_EQ(reply.contentLength, c.contentLength) << c.what;
        EXPECT_EQ(reply.headers.find("Transfer-Encoding") == std::optional<std::string>("chunked"), c.file.chunked) << c.what;
    }
}

TEST(TestHttpServer, FailsOnlyTheNthRangedRequest)
{
    TestHttpServer server;
    auto file = patternFile();
    file.failRangedRequest = 2;
    server.serveFile("/f", file);

    EXPECT_EQ(CurlTestClient::fetch(server.url("/f"), withRange("0-9")).status, 206);
    EXPECT_EQ(CurlTestClient::fetch(server.url("/f")).status, 200) << "a request without range is not counted";
    const auto failed = CurlTestClient::fetch(server.url("/f"), withRange("10-19"));
    EXPECT_EQ(failed.status, 503);
    EXPECT_TRUE(failed.body.empty());
    EXPECT_EQ(CurlTestClient::fetch(server.url("/f"), withRange("10-19")).status, 206);
}

TEST(TestHttpServer, StallHoldsTheBodyUntilTheClientGives)
{
    TestHttpServer server;
    auto file = patternFile();
    file.stallAfterBytes = 1500;
    server.serveFile("/f", file);

    const auto reply = CurlTestClient::fetch(server.url("/f"), [](CURL* handle) {
        curl_easy_setopt(handle, CURLOPT_TIMEOUT_MS, 300L);
    });

    EXPECT_EQ(reply.code, CURLE_OPERATION_TIMEDOUT);
    EXPECT_EQ(reply.body.size(), 1500u);
    EXPECT_TRUE(BytePattern::matches(reply.body, 0));
    EXPECT_TRUE(eventually([&] { return server.getOpenConnections() == 0; }))
        << "the server notices that the client went away";
}

TEST(TestHttpServer, TimedStallResumesTheBody)
{
    TestHttpServer server;
    auto file = patternFile();
    file.stallAfterBytes = 1500;
    file.stallMilliseconds = 150;
    server.serveFile("/f", file);

    const auto reply = CurlTestClient::fetch(server.url("/f"));

    EXPECT_EQ(reply.code, CURLE_OK);
    EXPECT_GE(reply.seconds, 0.14);
    EXPECT_EQ(static_cast<int64_t>(reply.body.size()), fileSize);
    EXPECT_TRUE(BytePattern::matches(reply.body, 0));
}

TEST(TestHttpServer, TrickleSendsNoFasterThanItsRate)
{
    TestHttpServer server;
    auto file = patternFile(2000);
    file.bytesPerSecond = 8000;
    server.serveFile("/f", file);

    const auto reply = CurlTestClient::fetch(server.url("/f"));

    EXPECT_EQ(reply.code, CURLE_OK);
    EXPECT_GE(reply.seconds, 0.15) << "2000 bytes at 8000 B/s take a quarter of a second";
    EXPECT_EQ(reply.body.size(), 2000u);
    EXPECT_TRUE(BytePattern::matches(reply.body, 0));
}

TEST(TestHttpServer, CountsConnectionsOpenAtOnce)
{
    TestHttpServer server;
    auto file = patternFile();
    file.stallAfterBytes = 100;
    file.stallMilliseconds = 300;
    server.serveFile("/f", file);

    constexpr int transfers = 3;
    CurlMultiHandle multi;
    std::vector<CurlEasyHandle> handles(transfers);
    std::vector<std::string> bodies(transfers);
    for (int i = 0; i < transfers; ++i)
    {
        curl_easy_setopt(handles[i].get(), CURLOPT_URL, server.url("/f").c_str());
        curl_easy_setopt(handles[i].get(), CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(handles[i].get(), CURLOPT_WRITEFUNCTION,
                         +[](char* data, size_t size, size_t count, void* body) {
                             static_cast<std::string*>(body)->append(data, size * count);
                             return size * count;
                         });
        curl_easy_setopt(handles[i].get(), CURLOPT_WRITEDATA, &bodies[i]);
        curl_multi_add_handle(multi.get(), handles[i].get());
    }

    int running = transfers;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (running > 0 && std::chrono::steady_clock::now() < deadline)
    {
        curl_multi_perform(multi.get(), &running);
        curl_multi_poll(multi.get(), nullptr, 0, 50, nullptr);
    }
    for (auto& handle : handles)
        curl_multi_remove_handle(multi.get(), handle.get());

    ASSERT_EQ(running, 0);
    for (const auto& body : bodies)
        EXPECT_TRUE(BytePattern::matches(body, 0) && body.size() == static_cast<size_t>(fileSize));
    EXPECT_EQ(server.getMaxConcurrentConnections(), transfers);
    EXPECT_TRUE(eventually([&] { return server.getOpenConnections() == 0; }));
}

TEST(TestHttpServer, StopsPromptlyWhileResponsesStallOrTrickle)
{
    TestHttpServer server;
    auto stalled = patternFile();
    stalled.stallAfterBytes = 10;
    auto trickle = patternFile();
    trickle.bytesPerSecond = 100;
    server.serveFile("/stalled", stalled);
    server.serveFile("/trickle", trickle);

    CurlTestClient::Result stalledReply;
    CurlTestClient::Result trickleReply;
    std::thread first([&] { stalledReply = CurlTestClient::fetch(server.url("/stalled")); });
    std::thread second([&] { trickleReply = CurlTestClient::fetch(server.url("/trickle")); });
    ASSERT_TRUE(eventually([&] { return server.getRequests().size() == 2; }));

    const auto start = std::chrono::steady_clock::now();
    server.stop();
    const auto stopTime = std::chrono::steady_clock::now() - start;
    first.join();
    second.join();

    EXPECT_LT(stopTime, std::chrono::seconds(2));
    EXPECT_NE(stalledReply.code, CURLE_OK);
    EXPECT_NE(trickleReply.code, CURLE_OK);
    EXPECT_EQ(server.getOpenConnections(), 0);
    EXPECT_NE(CurlTestClient::fetch(server.url("/stalled")).code, CURLE_OK) << "nothing listens any more";
}
