#include <gtest/gtest.h>

#include "BytePattern.h"
#include "CurlEasyHandle.h"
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

TEST(CurlOptions, CookieStaysWithItsHostAcrossRedirects)
{
    TestHttpServer home;
    TestHttpServer away("127.0.0.2");
    home.serveRedirect("/go-away", away.url("/file"));
    home.serveRedirect("/stay", home.url("/file"));
    home.serveFile("/file", smallFile());
    away.serveFile("/file", smallFile());

    const auto hostOnly = [&](CURL* handle) {
        transferDefaults(handle);
        ASSERT_EQ(CurlOptions::sendCookieToHostOnly(handle, home.url("/go-away"), "session=abc; theme = dark;broken"),
                  CURLE_OK);
    };
    ASSERT_EQ(CurlTestClient::fetch(home.url("/go-away"), hostOnly).code, CURLE_OK);
    ASSERT_EQ(CurlTestClient::fetch(home.url("/stay"), hostOnly).code, CURLE_OK);

    const auto homeRequests = home.getRequests();
    ASSERT_EQ(homeRequests.size(), 3u);
    for (const auto& request : homeRequests)
    {
        EXPECT_NE(request.cookie.find("session=abc"), std::string::npos) << request.path;
        EXPECT_NE(request.cookie.find("theme=dark"), std::string::npos) << request.path;
        EXPECT_EQ(request.cookie.find("broken"), std::string::npos) << request.path;
    }
    ASSERT_EQ(away.getRequests().size(), 1u);
    EXPECT_EQ(away.getRequests()[0].cookie, "") << "another host must not receive the cookie";

    // The plain option is what the helper exists to avoid: it follows the redirect anywhere.
    away.clearLog();
    CurlTestClient::fetch(home.url("/go-away"), [](CURL* handle) {
        transferDefaults(handle);
        curl_easy_setopt(handle, CURLOPT_COOKIE, "session=abc");
    });
    ASSERT_EQ(away.getRequests().size(), 1u);
    EXPECT_EQ(away.getRequests()[0].cookie, "session=abc");
}

TEST(CurlOptions, CookieNeedsAHost)
{
    CurlEasyHandle easy;
    EXPECT_EQ(CurlOptions::sendCookieToHostOnly(easy.get(), "not a url", "a=1"), CURLE_URL_MALFORMAT);
    EXPECT_EQ(CurlOptions::sendCookieToHostOnly(easy.get(), "file:///etc/hostname", "a=1"), CURLE_URL_MALFORMAT);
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
