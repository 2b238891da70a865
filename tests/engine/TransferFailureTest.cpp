// Failures that no HTTP status explains (certificates, proxies, FTP refusals) are told to the
// user in words, and the words stay with the download.
#include "TransferFailure.h"

#include "DownloadTestSupport.h"
#include "EmbeddedLanguagePacks.h"
#include "FailureCause.h"
#include "Languages.h"
#include "TestFtpServer.h"
#include "TestSocketServer.h"
#include "TestTlsServer.h"

#include <cstdint>

namespace
{
// The sentence a download that failed with these facts shows, in English.
juce::String sentenceFor(const TransferFailure::Facts& facts)
{
    return DownloadInfo::getErrorText(DownloadInfo::httpError, -1, static_cast<int>(facts.responseCode),
                                      TransferFailure::causeOf(facts));
}

// An HTTP proxy that answers every request, CONNECT included, with status and no body.
TestSocketServer::Handler proxyAnswering(int status)
{
    return [status](int socket) {
        TestSocketServer::readHeader(socket);
        TestSocketServer::writeAll(socket, "HTTP/1.1 " + std::to_string(status) + " No\r\n"
                                           "Proxy-Authenticate: Basic realm=\"proxy\"\r\n"
                                           "WWW-Authenticate: Basic realm=\"proxy\"\r\n"
                                           "Content-Length: 0\r\nConnection: close\r\n\r\n");
    };
}

// A SOCKS5 proxy that asks for a user name and password and refuses whatever it is given.
void refuseSocksLogin(int socket)
{
    uint8_t greeting[2] = {};
    if (!TestSocketServer::readExactly(socket, greeting, 2))
        return;
    std::string methods(greeting[1], '\0');
    if (!TestSocketServer::readExactly(socket, methods.data(), methods.size()))
        return;
    TestSocketServer::writeAll(socket, std::string("\x05\x02", 2)); // user name and password, please
    uint8_t version = 0, length = 0;
    std::string field;
    if (!TestSocketServer::readExactly(socket, &version, 1) || !TestSocketServer::readExactly(socket, &length, 1))
        return;
    field.resize(length);
    if (!TestSocketServer::readExactly(socket, field.data(), field.size()) || !TestSocketServer::readExactly(socket, &length, 1))
        return;
    field.resize(length);
    if (!TestSocketServer::readExactly(socket, field.data(), field.size()))
        return;
    TestSocketServer::writeAll(socket, std::string("\x01\x01", 2)); // refused
}

class LanguageScope
{
public:
    LanguageScope() { EmbeddedLanguagePacks::registerAll(); }
    ~LanguageScope() { Languages::deleteInstance(); }
};
} // namespace

TEST(TransferFailureRules, LibcurlOutcomesGiveTheUsersWords)
{
    const LanguageScope english;
    using Facts = TransferFailure::Facts;
    struct Case
    {
        const char* what;
        Facts facts;
        const char* sentence;
    };
    const auto withProxy = [](Facts facts) {
        facts.throughProxy = true;
        return facts;
    };
    const Case cases[] = {
        { "self-signed certificate", { CURLE_PEER_FAILED_VERIFICATION, 0, 0, 18 }, "The server's certificate is not trusted" },
        { "unknown issuer", { CURLE_PEER_FAILED_VERIFICATION, 0, 0, 20 }, "The server's certificate is not trusted" },
        { "expired certificate", { CURLE_PEER_FAILED_VERIFICATION, 0, 0, TransferFailure::certificateHasExpired },
          "The server's certificate has expired" },
        { "CONNECT refused with 407", withProxy({ CURLE_RECV_ERROR, 0, 407 }), "The proxy refused the login" },
        { "CONNECT refused with 401", withProxy({ CURLE_RECV_ERROR, 0, 401 }), "The proxy refused the login" },
        { "CONNECT refused otherwise", withProxy({ CURLE_RECV_ERROR, 0, 502 }), "HTTP Error (0)" },
        { "407 to a plain request", withProxy({ CURLE_OK, 407 }), "The proxy refused the login" },
        { "407 without a proxy", { CURLE_OK, 407 }, "HTTP Error (407)" },
        { "401 to a plain request", withProxy({ CURLE_OK, 401 }), "HTTP Error (401)" },
        { "tunnel open, site says 401", withProxy({ CURLE_OK, 401, 200 }), "HTTP Error (401)" },
        { "SOCKS5 login refused", withProxy({ CURLE_PROXY, 0, 0, 0, CURLPX_USER_REJECTED }), "The proxy refused the login" },
        { "SOCKS5 wants a login", withProxy({ CURLE_PROXY, 0, 0, 0, CURLPX_NO_AUTH }), "The proxy refused the login" },
        { "SOCKS5 cannot reach the site", withProxy({ CURLE_PROXY, 0, 0, 0, CURLPX_REPLY_HOST_UNREACHABLE }),
          "HTTP Error (0)" },
        { "proxy name unknown", withProxy({ CURLE_COULDNT_RESOLVE_PROXY }), "Cannot reach the proxy" },
        { "proxy not running", withProxy({ CURLE_COULDNT_CONNECT }), "Cannot reach the proxy" },
        { "site not running", { CURLE_COULDNT_CONNECT }, "HTTP Error (0)" },
        { "site name unknown", withProxy({ CURLE_COULDNT_RESOLVE_HOST }), "HTTP Error (0)" },
        { "FTP login refused", { CURLE_LOGIN_DENIED, 530 }, "The FTP server refused the login" },
        { "FTP file missing", { CURLE_REMOTE_FILE_NOT_FOUND, 550 }, "File not found on the FTP server" },
        { "HTTP status", { CURLE_OK, 404 }, "HTTP Error (404)" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(sentenceFor(c.facts), juce::String(c.sentence)) << c.what;
}

class TransferFailureTest : public DownloadFixture
{
protected:
    // Runs a download of url to its end, probed first or (probe false) fetched at once, and
    // returns the record the run stored last.
    DownloadInfo runFailing(const std::string& url, bool probe)
    {
        auto record = probe ? probedRecord(url) : knownRecord(url, 100000, 100000, "known.bin");
        auto download = makeDownload(record);
        EXPECT_TRUE(runToEnd(*download));
        EXPECT_FALSE(download->isFinished());
        const auto saved = saver.getSaved();
        return saved.empty() ? DownloadInfo() : DownloadInfo(saved.back());
    }
};

TEST_F(TransferFailureTest, RefusalsBeforeAnyFileAreKeptWithTheirCause)
{
    TestTlsServer tls;
    TestSocketServer refuses407(proxyAnswering(407));
    TestSocketServer refuses401(proxyAnswering(401));
    TestSocketServer socks(refuseSocksLogin);
    TestSocketServer gone([](int) {});
    const auto goneProxy = gone.url("http");
    gone.stop(); // nothing listens there any more

    struct Case
    {
        const char* what;
        std::string link;
        std::string proxy;
        int cause;
        int httpErrorCode;
    };
    const Case cases[] = {
        { "self-signed certificate", tls.url("/file.bin"), "", FailureCause::certificateUntrusted, 0 },
        { "proxy answers CONNECT with 407", "https://files.invalid/file.bin", refuses407.url("http"),
          FailureCause::proxyLoginRefused, 0 },
        { "proxy answers CONNECT with 401", "https://files.invalid/file.bin", refuses401.url("http"),
          FailureCause::proxyLoginRefused, 0 },
        { "proxy answers a plain request with 407", "http://files.invalid/file.bin", refuses407.url("http"),
          FailureCause::proxyLoginRefused, 407 },
        { "SOCKS5 proxy refuses the login", "https://files.invalid/file.bin", socks.url("socks5h"),
          FailureCause::proxyLoginRefused, 0 },
        { "proxy not running", "https://files.invalid/file.bin", goneProxy, FailureCause::proxyUnreachable, 0 },
    };
    for (const bool probe : { true, false })
    {
        for (const auto& c : cases)
        {
            SCOPED_TRACE(std::string(c.what) + (probe ? " (probe)" : " (first chunk)"));
            LogOnFailure logOnFailure(*this);
            settings.proxyUrl = juce::String(c.proxy);
            settings.proxyAuth = c.proxy.empty() ? juce::String() : juce::String("user:wrong");

            const auto stored = runFailing(c.link, probe);
            EXPECT_EQ(stored.error, DownloadInfo::httpError);
            EXPECT_EQ(stored.httpErrorCode, c.httpErrorCode);
            EXPECT_EQ(stored.failureCause, c.cause);
            EXPECT_FALSE(stored.needsSiteLogin());
        }
    }
    EXPECT_GT(tls.getHandshakeCount(), 0);
}

TEST_F(TransferFailureTest, ASitesOwnLoginRefusalStillAsksForTheLogin)
{
    // Through a proxy, a plain-HTTP 401 can only be the site's: the login prompt stays.
    TestSocketServer proxy(proxyAnswering(401));
    settings.proxyUrl = juce::String(proxy.url("http"));
    for (const bool probe : { true, false })
    {
        const auto stored = runFailing("http://files.invalid/file.bin", probe);
        EXPECT_EQ(stored.httpErrorCode, 401) << probe;
        EXPECT_EQ(stored.failureCause, FailureCause::none) << probe;
        EXPECT_TRUE(stored.needsSiteLogin()) << probe;
    }
}

TEST_F(TransferFailureTest, TheNextFailureReplacesTheCause)
{
    server.serveStatus("/gone.bin", 404);
    TestSocketServer gone([](int) {});
    settings.proxyUrl = juce::String(gone.url("http"));
    gone.stop();
    auto download = makeDownload(probedRecord(server.url("/gone.bin")));
    ASSERT_TRUE(runToEnd(*download));
    ASSERT_EQ(download->getInfo().failureCause, FailureCause::proxyUnreachable);

    // Without the proxy the server's own 404 ends the run: its sentence, not the proxy's.
    settings.proxyUrl = {};
    ASSERT_TRUE(runToEnd(*download));
    EXPECT_EQ(download->getInfo().httpErrorCode, 404);
    EXPECT_EQ(download->getInfo().failureCause, FailureCause::none);
}
