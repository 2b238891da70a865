#include <gtest/gtest.h>

#include "HttpRequestParser.h"

#include <algorithm>
#include <vector>

namespace
{
using Status = HttpRequestParser::Status;
using Failure = HttpRequestParser::Failure;

struct ParseResult
{
    std::vector<HttpRequest> requests;
    Status status = Status::needMoreData;
    Failure failure = Failure::none;
    std::size_t bytesUsed = 0;
};

// Feeds the bytes in pieces of pieceSize the way a connection receives them, taking
// each finished request and carrying unused bytes over, as the server does.
ParseResult parse(const std::string& bytes, std::size_t pieceSize = SIZE_MAX,
                  HttpRequestParser::Limits limits = {})
{
    HttpRequestParser parser(limits);
    ParseResult result;
    std::string unparsed;
    std::size_t offset = 0;

    while (true)
    {
        if (unparsed.empty() && offset < bytes.size())
        {
            const auto take = std::min(pieceSize, bytes.size() - offset);
            unparsed = bytes.substr(offset, take);
            offset += take;
        }
        const auto used = parser.feed(unparsed.data(), unparsed.size());
        result.bytesUsed += used;
        unparsed.erase(0, used);

        if (parser.getStatus() == Status::requestReady)
        {
            result.requests.push_back(parser.takeRequest());
            if (parser.getStatus() == Status::needMoreData)
                continue;
        }
        if (parser.getStatus() != Status::needMoreData || (unparsed.empty() && offset == bytes.size()))
            break;
    }

    result.status = parser.getStatus();
    result.failure = parser.getFailure();
    return result;
}

std::string postWithBody(const std::string& body, const std::string& extraHeaders = {})
{
    return "POST /add HTTP/1.1\r\nHost: 127.0.0.1\r\n" + extraHeaders
         + "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
}
} // namespace

TEST(HttpRequestParser, ReadsRequestsWholeOrInPieces)
{
    struct Case
    {
        const char* name;
        std::string raw;
        std::string target, path, body;
        std::vector<std::pair<std::string, std::string>> headers;
    };
    const Case cases[] = {
        { "content length",
          "POST /add?x=1 HTTP/1.1\r\nHost: 127.0.0.1:35648\r\nContent-Length: 5\r\n\r\nhello",
          "/add?x=1", "/add", "hello", { { "Host", "127.0.0.1:35648" }, { "Content-Length", "5" } } },
        { "chunked body, trailer not kept",
          "POST / HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n4\r\nWiki\r\n5\r\npedia\r\n0\r\nX-Trailer: t\r\n\r\n",
          "/", "/", "Wikipedia", { { "Transfer-Encoding", "chunked" } } },
        { "empty and padded values",
          "POST / HTTP/1.1\r\nX-Empty:\r\nX-Padded:   value  \t\r\nContent-Length: 0\r\n\r\n",
          "/", "/", "", { { "X-Empty", "" }, { "X-Padded", "value" }, { "Content-Length", "0" } } },
        { "absolute target, no body",
          "POST http://localhost:35648/deep/path HTTP/1.1\r\n\r\n",
          "http://localhost:35648/deep/path", "/deep/path", "", {} },
    };

    for (const auto& c : cases)
        for (const std::size_t pieceSize : { std::size_t(1), std::size_t(7), SIZE_MAX })
        {
            SCOPED_TRACE(std::string(c.name) + ", pieces of " + std::to_string(pieceSize));
            const auto result = parse(c.raw, pieceSize);
            ASSERT_EQ(result.requests.size(), 1u);
            const auto& request = result.requests.front();
            EXPECT_EQ(request.method, "POST");
            EXPECT_EQ(request.target, c.target);
            EXPECT_EQ(request.path, c.path);
            EXPECT_EQ(request.body, c.body);
            EXPECT_EQ(request.headers, c.headers);
            EXPECT_EQ(result.status, Status::needMoreData);
            EXPECT_EQ(result.bytesUsed, c.raw.size());
        }
}

TEST(HttpRequestParser, HeaderLookupIgnoresCaseAndCountsDuplicates)
{
    const auto result = parse(postWithBody("", "origin: chrome-extension://abc\r\nHOST: localhost\r\n"));
    ASSERT_EQ(result.requests.size(), 1u);
    const auto& request = result.requests.front();

    ASSERT_NE(request.findHeader("Origin"), nullptr);
    EXPECT_EQ(*request.findHeader("ORIGIN"), "chrome-extension://abc");
    EXPECT_EQ(*request.findHeader("host"), "127.0.0.1"); // the first of two
    EXPECT_EQ(request.countHeaders("Host"), 2u);
    EXPECT_EQ(request.findHeader("Referer"), nullptr);
    EXPECT_EQ(request.countHeaders("Referer"), 0u);
}

TEST(HttpRequestParser, StopsAfterEachPipelinedRequest)
{
    const auto first = postWithBody("one");
    const auto second = postWithBody("two");
    const auto both = first + second;

    HttpRequestParser parser({});
    EXPECT_EQ(parser.feed(both.data(), both.size()), first.size());
    ASSERT_EQ(parser.getStatus(), Status::requestReady);
    EXPECT_EQ(parser.takeRequest().body, "one");

    EXPECT_EQ(parser.feed(second.data(), second.size()), second.size());
    ASSERT_EQ(parser.getStatus(), Status::requestReady);
    EXPECT_EQ(parser.takeRequest().body, "two");
    EXPECT_EQ(parser.getStatus(), Status::needMoreData);
}

TEST(HttpRequestParser, HeadLimitCountsEveryByteOfTheHead)
{
    const std::string head = "POST / HTTP/1.1\r\nX-Padding: " + std::string(200, 'p') + "\r\n\r\n";

    for (const std::size_t pieceSize : { std::size_t(1), SIZE_MAX })
    {
        SCOPED_TRACE(pieceSize);
        HttpRequestParser::Limits exact;
        exact.maxHeadBytes = head.size();
        EXPECT_EQ(parse(head, pieceSize, exact).requests.size(), 1u);

        HttpRequestParser::Limits oneShort;
        oneShort.maxHeadBytes = head.size() - 1;
        const auto refused = parse(head, pieceSize, oneShort);
        EXPECT_TRUE(refused.requests.empty());
        EXPECT_EQ(refused.status, Status::failed);
        EXPECT_EQ(refused.failure, Failure::headTooLarge);
    }
}

TEST(HttpRequestParser, EndlessHeadIsRefusedAtTheLimitNotBuffered)
{
    HttpRequestParser parser({});
    const std::string endless = "POST / HTTP/1.1\r\nX-Long: " + std::string(1024 * 1024, 'a');

    const auto used = parser.feed(endless.data(), endless.size());

    EXPECT_EQ(parser.getStatus(), Status::failed);
    EXPECT_EQ(parser.getFailure(), Failure::headTooLarge);
    EXPECT_LE(used, HttpRequestParser::Limits {}.maxHeadBytes);
    EXPECT_NE(parser.describeFailure().find("16384"), std::string::npos);
}

TEST(HttpRequestParser, BodyLimit)
{
    HttpRequestParser::Limits limits;
    limits.maxBodyBytes = 10;

    EXPECT_EQ(parse(postWithBody(std::string(10, 'b')), SIZE_MAX, limits).requests.size(), 1u);

    // A declared length over the cap is refused from the head alone, before any body byte.
    const auto declaredTooLong = parse("POST / HTTP/1.1\r\nContent-Length: 11\r\n\r\n", SIZE_MAX, limits);
    EXPECT_EQ(declaredTooLong.failure, Failure::bodyTooLarge);

    const auto hugeDeclared = parse("POST / HTTP/1.1\r\nContent-Length: 99999999999\r\n\r\n");
    EXPECT_EQ(hugeDeclared.failure, Failure::bodyTooLarge);

    const auto chunkedTooLong = parse(
        "POST / HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n6\r\nabcdef\r\n5\r\nghijk\r\n0\r\n\r\n", 3, limits);
    EXPECT_TRUE(chunkedTooLong.requests.empty());
    EXPECT_EQ(chunkedTooLong.failure, Failure::bodyTooLarge);
}

TEST(HttpRequestParser, OtherMethodsAreRefusedAtTheEndOfTheirHead)
{
    for (const std::string method : { "GET", "PUT", "OPTIONS", "HEAD", "DELETE" })
    {
        SCOPED_TRACE(method);
        const auto result = parse(method + " / HTTP/1.1\r\nContent-Length: 3\r\n\r\n");
        EXPECT_TRUE(result.requests.empty());
        EXPECT_EQ(result.failure, Failure::methodNotHandled);
    }
}

TEST(HttpRequestParser, MalformedRequestsFail)
{
    const std::string cases[] = {
        "garbage\r\n\r\n",
        "POST / HTTP/1.1\r\nContent-Length: abc\r\n\r\n",
        "POST / HTTP/1.1\r\nContent-Length: 1\r\nContent-Length: 2\r\n\r\nab",
        "POST / HTTP/1.1\r\nContent-Length: 3\r\nTransfer-Encoding: chunked\r\n\r\n0\r\n\r\n",
        "POST / HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\nzz\r\n",
        "POST / HTTP/1.1\r\n: no name\r\n\r\n",
        "POST / HTTP/1.1\r\nX\x01Y: control byte in name\r\n\r\n",
        "POST a b HTTP/1.1\r\n\r\n",
    };
    for (const auto& raw : cases)
    {
        SCOPED_TRACE(raw);
        const auto result = parse(raw);
        EXPECT_TRUE(result.requests.empty());
        EXPECT_EQ(result.status, Status::failed);
        EXPECT_EQ(result.failure, Failure::malformedRequest);
    }
}

TEST(HttpRequestParser, ConnectionEndsWhenTheRequestSaysSo)
{
    struct Case { const char* raw; Status afterRequest; };
    const Case cases[] = {
        { "POST / HTTP/1.1\r\n\r\n", Status::needMoreData },
        { "POST / HTTP/1.1\r\nConnection: close\r\n\r\n", Status::closed },
        { "POST / HTTP/1.0\r\n\r\n", Status::closed },
        { "POST / HTTP/1.0\r\nConnection: keep-alive\r\n\r\n", Status::needMoreData },
        { "POST / HTTP/1.1\r\nConnection: Upgrade\r\nUpgrade: websocket\r\n\r\n", Status::closed },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.raw);
        const auto result = parse(c.raw);
        EXPECT_EQ(result.requests.size(), 1u);
        EXPECT_EQ(result.status, c.afterRequest);
    }
}
