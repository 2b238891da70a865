#include <gtest/gtest.h>

#include "CurlOptions.h"
#include "CurlTestClient.h"
#include "ResponseHeaders.h"
#include "TestHttpServer.h"

#include <optional>
#include <vector>

TEST(ResponseHeaders, FindsFieldsWhateverTheirCase)
{
    ResponseHeaders headers;
    for (const char* line : { "HTTP/2 200\r\n", "content-disposition: attachment; filename=a.zip\r\n",
                              "ACCEPT-RANGES:bytes\r\n", "X-Empty:\r\n", "\r\n" })
        headers.addLine(line);

    EXPECT_EQ(headers.getStatusLine(), "HTTP/2 200");
    EXPECT_EQ(headers.find("Content-Disposition"), "attachment; filename=a.zip");
    EXPECT_EQ(headers.find("accept-ranges"), "bytes");
    EXPECT_EQ(headers.find("x-empty"), "");
    EXPECT_FALSE(headers.find("Content-Range"));
    EXPECT_FALSE(headers.contains("Accept"));
}

TEST(ResponseHeaders, KeepsOnlyTheLastResponse)
{
    ResponseHeaders headers;
    for (const char* line : { "HTTP/1.1 302 Found\r\n", "Location: /next\r\n", "Content-Disposition: inline\r\n",
                              "\r\n", "HTTP/1.1 200 OK\r\n", "Content-Length: 5\r\n", "\r\n" })
        headers.addLine(line);

    EXPECT_EQ(headers.getStatusLine(), "HTTP/1.1 200 OK");
    EXPECT_FALSE(headers.contains("Location"));
    EXPECT_FALSE(headers.contains("Content-Disposition"));
    EXPECT_EQ(headers.find("content-length"), "5");
}

TEST(ResponseHeaders, RangeValidatorIsAStrongETagElseLastModified)
{
    const std::string date = "Wed, 21 Oct 2015 07:28:00 GMT";
    struct Case { std::vector<std::string> lines; std::string expected; };
    const Case cases[] = {
        { { "ETag: \"v1\"", "Last-Modified: " + date }, "\"v1\"" },
        { { "etag:   \"v1\"  " }, "\"v1\"" },
        { { "ETag: W/\"v1\"", "Last-Modified: " + date }, date },
        { { "ETag: w/\"v1\"" }, "" },
        { { "Last-Modified: " + date }, date },
        { { "ETag: " }, "" },
        { {}, "" },
    };
    for (const auto& c : cases)
    {
        ResponseHeaders headers;
        headers.addLine("HTTP/1.1 200 OK\r\n");
        for (const auto& line : c.lines)
            headers.addLine(line + "\r\n");
        EXPECT_EQ(headers.getRangeValidator().toStdString(), c.expected) << (c.lines.empty() ? "" : c.lines.front());
    }
}

TEST(ResponseHeaders, JoinsRepeatedAndFoldedFieldsAndSkipsJunk)
{
    ResponseHeaders headers;
    for (const char* line : { "HTTP/1.1 200 OK", "Access-Control-Allow-Headers: Content-Type", "not a field",
                              ": no name", "access-control-allow-headers: Range", "X-Long: first",
                              "\t second part" })
        headers.addLine(line);

    EXPECT_EQ(headers.find("Access-Control-Allow-Headers"), "Content-Type, Range");
    EXPECT_EQ(headers.find("X-Long"), "first second part");
    EXPECT_FALSE(headers.contains("not a field"));
    EXPECT_FALSE(headers.contains(""));
}

TEST(ResponseHeaders, FtpRepliesGiveTheSizeAndTheRefusalNotFields)
{
    struct Case
    {
        std::vector<const char*> lines;
        std::optional<int64_t> size;
        int refusal;
    };
    const Case cases[] = {
        { { "220 ready\r\n", "213 10485760\r\n", "150 Opening: data\r\n", "226 Transfer complete.\r\n" }, 10485760, 0 },
        // The QUIT that follows a refusal does not hide it.
        { { "213 100\r\n", "550 /missing.bin is not retrievable.\r\n", "221 Goodbye.\r\n" }, 100, 550 },
        { { "530-Login incorrect.\r\n", "530 Bye.\r\n" }, std::nullopt, 530 },
        { { "421\r\n" }, std::nullopt, 421 },
        { { "213 not a number\r\n", "213-1234\r\n", "213 \r\n", "213 99999999999999999999\r\n" }, std::nullopt, 0 },
    };
    for (const auto& c : cases)
    {
        ResponseHeaders headers;
        for (const auto* line : c.lines)
            headers.addLine(line);
        SCOPED_TRACE(c.lines.front());
        EXPECT_EQ(headers.getFtpFileSize(), c.size);
        EXPECT_EQ(headers.getFtpRefusalCode(), c.refusal);
        EXPECT_FALSE(headers.contains("150 Opening")) << "a reply is no header field";
    }

    // An HTTP response starts afresh.
    ResponseHeaders headers;
    headers.addLine("550 No.\r\n");
    headers.addLine("HTTP/1.1 200 OK\r\n");
    EXPECT_EQ(headers.getFtpRefusalCode(), 0);
}

TEST(ResponseHeaders, CollectsTheFinalResponseOfARealTransfer)
{
    TestHttpServer server;
    TestHttpServer::File file;
    file.size = 10;
    file.headers = { { "Content-Disposition", "attachment; filename=report.pdf" } };
    server.serveFile("/file", file);
    server.serveRedirect("/link", server.url("/file"));

    const auto reply = CurlTestClient::fetch(server.url("/link"), [](CURL* handle) {
        ASSERT_EQ(CurlOptions::applyTransferDefaults(handle), CURLE_OK);
    });

    ASSERT_EQ(reply.code, CURLE_OK);
    EXPECT_EQ(reply.headers.getStatusLine(), "HTTP/1.1 200 OK");
    EXPECT_FALSE(reply.headers.contains("location"));
    EXPECT_EQ(reply.headers.find("CONTENT-DISPOSITION"), "attachment; filename=report.pdf");
    EXPECT_EQ(reply.headers.find("content-length"), "10");
}
