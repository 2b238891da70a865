#include <gtest/gtest.h>

#include "BytePattern.h"
#include "CurlOptions.h"
#include "CurlTestClient.h"
#include "TestHttpServer.h"

namespace
{
void transferDefaults(CURL* handle)
{
    ASSERT_EQ(CurlOptions::applyTransferDefaults(handle), CURLE_OK);
}

TestHttpServer::File smallFile()
{
    TestHttpServer::File file;
    file.size = 1000;
    return file;
}
}

TEST(CurlOptions, FetchesOnlyHttpHttpsAndFtp)
{
    TestHttpServer server;
    server.serveFile("/file", smallFile());
    server.serveRedirect("/to-file-scheme", "file:///etc/hostname");
    server.serveRedirect("/to-dict-scheme", "dict://127.0.0.1:1/");

    for (const char* url : { "file:///etc/hostname", "dict://127.0.0.1:1/", "gopher://127.0.0.1:1/" })
        EXPECT_EQ(CurlTestClient::fetch(url, transferDefaults).code, CURLE_UNSUPPORTED_PROTOCOL) << url;

    for (const char* path : { "/to-file-scheme", "/to-dict-scheme" })
    {
        const auto reply = CurlTestClient::fetch(server.url(path), transferDefaults);
        EXPECT_EQ(reply.code, CURLE_UNSUPPORTED_PROTOCOL) << path;
        EXPECT_TRUE(reply.body.empty()) << path;
    }

    const auto allowed = CurlTestClient::fetch(server.url("/file"), transferDefaults);
    EXPECT_EQ(allowed.code, CURLE_OK);
    EXPECT_TRUE(BytePattern::matches(allowed.body, 0));

    // FTP passes the restriction: with nothing listening it fails to connect, not as unsupported.
    TestHttpServer closed;
    closed.stop();
    const auto ftp = CurlTestClient::fetch("ftp://127.0.0.1:" + std::to_string(closed.getPort()) + "/file",
                                           transferDefaults);
    EXPECT_EQ(ftp.code, CURLE_COULDNT_CONNECT);
}

TEST(CurlOptions, FollowsTenRedirectsAndSendsThePreviousAddressAsReferer)
{
    TestHttpServer server;
    server.serveFile("/file", smallFile());
    for (int hop = 1; hop <= 11; ++hop)
        server.serveRedirect("/hop" + std::to_string(hop),
                             hop == 1 ? server.url("/file") : server.url("/hop" + std::to_string(hop - 1)));

    const auto tenHops = CurlTestClient::fetch(server.url("/hop10"), transferDefaults);
    EXPECT_EQ(tenHops.code, CURLE_OK);
    EXPECT_EQ(tenHops.status, 200);
    EXPECT_EQ(tenHops.redirects, 10);
    EXPECT_EQ(server.getRequestsFor("/file").at(0).referer, server.url("/hop1"));

    const auto elevenHops = CurlTestClient::fetch(server.url("/hop11"), transferDefaults);
    EXPECT_EQ(elevenHops.code, CURLE_TOO_MANY_REDIRECTS);
}

TEST(CurlOptions, CredentialsStayWithTheirHostAcrossRedirects)
{
    TestHttpServer home;
    TestHttpServer away("127.0.0.2");
    home.serveRedirect("/go-away", away.url("/file"));
    away.serveFile("/file", smallFile());

    CurlTestClient::fetch(home.url("/go-away"), [](CURL* handle) {
        transferDefaults(handle);
        curl_easy_setopt(handle, CURLOPT_USERPWD, "user:secret");
    });

    EXPECT_FALSE(home.getRequests().at(0).authorization.empty());
    ASSERT_EQ(away.getRequests().size(), 1u);
    EXPECT_TRUE(away.getRequests()[0].authorization.empty());
}
