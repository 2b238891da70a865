#include <gtest/gtest.h>

#include "CurlOptions.h"
#include "CurlTestClient.h"
#include "ResponseHeaders.h"
#include "TestHttpServer.h"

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
