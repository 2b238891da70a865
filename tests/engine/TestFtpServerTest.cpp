// Self-tests of the test FTP server: what the engine's FTP tests rely on must really happen.
#include <gtest/gtest.h>

#include "BytePattern.h"
#include "CurlTestClient.h"
#include "TestFtpServer.h"

TEST(TestFtpServer, ServesThePatternWholeAndFromARestOffsetReadOnly)
{
    TestFtpServer server;
    server.servePattern("file.bin", 100000);

    const auto whole = CurlTestClient::fetch(server.url("/file.bin"));
    EXPECT_EQ(whole.code, CURLE_OK);
    EXPECT_EQ(whole.body.size(), 100000u);
    EXPECT_TRUE(BytePattern::matches(whole.body));

    const auto tail = CurlTestClient::fetch(server.url("/file.bin"),
                                            [](CURL* handle) { curl_easy_setopt(handle, CURLOPT_RANGE, "60000-99999"); });
    EXPECT_EQ(tail.code, CURLE_OK);
    EXPECT_EQ(tail.body.size(), 40000u);
    EXPECT_TRUE(BytePattern::matches(tail.body, 60000));
    EXPECT_EQ(server.getArguments("REST"), std::vector<std::string> { "60000" });
    EXPECT_EQ(server.getArguments("RETR"), (std::vector<std::string> { "file.bin", "file.bin" }));

    const auto missing = CurlTestClient::fetch(server.url("/missing.bin"));
    EXPECT_EQ(missing.code, CURLE_REMOTE_FILE_NOT_FOUND);
    EXPECT_EQ(missing.status, 550);

    // Anonymous access is read-only.
    const auto upload = CurlTestClient::fetch(server.url("/new.bin"), [](CURL* handle) {
        curl_easy_setopt(handle, CURLOPT_UPLOAD, 1L);
        curl_easy_setopt(handle, CURLOPT_INFILESIZE_LARGE, static_cast<curl_off_t>(0));
    });
    EXPECT_NE(upload.code, CURLE_OK);

    server.clearCommands();
    EXPECT_TRUE(server.getCommands().empty());
}

TEST(TestFtpServer, ReplacedFileIsServedAndTheServerIsGoneAfterwards)
{
    std::string url;
    {
        TestFtpServer server;
        server.servePattern("file.bin", 1000);
        server.serveBytes("file.bin", "new");
        EXPECT_EQ(CurlTestClient::fetch(server.url("/file.bin")).body, "new");
        url = server.url("/file.bin");
    }
    EXPECT_EQ(CurlTestClient::fetch(url).code, CURLE_COULDNT_CONNECT) << "the server process was stopped";
}
