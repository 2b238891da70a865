#include <gtest/gtest.h>

#include "Headers.h"

#include <curl/curl.h>
#include <httplib.h>

#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace
{
// An HTTP server on a loopback address that records the headers of every request it gets.
class RecordingServer
{
public:
    explicit RecordingServer(const std::string& address) : host(address)
    {
        server.Get("/echo", [this](const httplib::Request& request, httplib::Response& response) {
            const std::lock_guard<std::mutex> lock(mutex);
            received.push_back(request.headers);
            response.set_content("ok", "text/plain");
        });
        port = server.bind_to_any_port(host);
        if (port > 0)
            thread = std::thread([this] { server.listen_after_bind(); });
    }

    ~RecordingServer()
    {
        if (!thread.joinable())
            return;
        while (!server.is_running())
            std::this_thread::yield();
        server.stop();
        thread.join();
    }

    void redirect(const std::string& path, const std::string& location)
    {
        server.Get(path, [location](const httplib::Request&, httplib::Response& response) {
            response.set_redirect(location);
        });
    }

    std::string url(const std::string& path) const
    {
        return "http://" + host + ":" + std::to_string(port) + path;
    }

    std::vector<httplib::Headers> requests() const
    {
        const std::lock_guard<std::mutex> lock(mutex);
        return received;
    }

    int port = -1;

private:
    std::string host;
    httplib::Server server;
    std::thread thread;
    mutable std::mutex mutex;
    std::vector<httplib::Headers> received;
};

size_t discardBody(char*, size_t size, size_t count, void*)
{
    return size * count;
}

// Fetches url following redirects, the way a transfer applies a record: its referer field first,
// then the header map.
long fetch(const std::string& url, const Headers& headers, const char* refererField = nullptr)
{
    std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> curl(curl_easy_init(), &curl_easy_cleanup);
    curl_easy_setopt(curl.get(), CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl.get(), CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(curl.get(), CURLOPT_MAXREDIRS, 10L);
    curl_easy_setopt(curl.get(), CURLOPT_WRITEFUNCTION, &discardBody);
    curl_easy_setopt(curl.get(), CURLOPT_NOPROXY, "*");
    if (refererField != nullptr)
        curl_easy_setopt(curl.get(), CURLOPT_REFERER, refererField);

    const auto requestHeaders = headers.setCurlHeaders(curl.get());
    if (curl_easy_perform(curl.get()) != CURLE_OK)
        return -1;
    long status = 0;
    curl_easy_getinfo(curl.get(), CURLINFO_RESPONSE_CODE, &status);
    return status;
}

std::string headerValue(const httplib::Headers& headers, const char* name)
{
    const auto found = headers.find(name);
    return found == headers.end() ? std::string("<absent>") : found->second;
}
} // namespace

class HeadersCurl : public ::testing::Test
{
protected:
    RecordingServer origin { "127.0.0.1" };
};

TEST_F(HeadersCurl, OnlyRefererAndCookieReachTheServer)
{
    ASSERT_GT(origin.port, 0);
    Headers headers;
    headers.set("Referer", "https://entry.example/page");
    headers.set("Cookie", "a=1; b=2");
    headers.set("Accept", "text/x-kel");
    headers.set("X-Custom", "1");
    headers.set("cookie", "lowercase=1");
    headers.set("referer", "https://lowercase.example/");

    ASSERT_EQ(fetch(origin.url("/echo"), headers, "https://field.example/"), 200);
    const auto requests = origin.requests();
    ASSERT_EQ(requests.size(), 1u);
    const auto& arrived = requests[0];

    EXPECT_EQ(headerValue(arrived, "Referer"), "https://entry.example/page");
    EXPECT_EQ(arrived.count("Referer"), 1u);
    EXPECT_EQ(headerValue(arrived, "Cookie"), "a=1; b=2");
    EXPECT_EQ(arrived.count("Cookie"), 1u);
    EXPECT_EQ(arrived.count("X-Custom"), 0u);
    EXPECT_NE(headerValue(arrived, "Accept"), "text/x-kel");
}

TEST_F(HeadersCurl, EmptyMapSendsNeitherRefererNorCookie)
{
    ASSERT_GT(origin.port, 0);
    ASSERT_EQ(fetch(origin.url("/echo"), Headers()), 200);
    const auto requests = origin.requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].count("Referer"), 0u);
    EXPECT_EQ(requests[0].count("Cookie"), 0u);
}

TEST_F(HeadersCurl, LineBreaksInValuesStartNoExtraHeader)
{
    ASSERT_GT(origin.port, 0);
    Headers headers;
    headers.set("Cookie", "a=1\r\nX-Injected: yes");
    headers.set("Referer", "https://r.example/\r\nX-Injected-Too: yes");

    ASSERT_EQ(fetch(origin.url("/echo"), headers), 200);
    const auto requests = origin.requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].count("X-Injected"), 0u);
    EXPECT_EQ(requests[0].count("X-Injected-Too"), 0u);
    EXPECT_EQ(headerValue(requests[0], "Cookie"), "a=1X-Injected: yes");
    EXPECT_EQ(headerValue(requests[0], "Referer"), "https://r.example/X-Injected-Too: yes");
}

TEST_F(HeadersCurl, CookieFollowsRedirectsOnTheSameHostOnly)
{
    RecordingServer otherHost("127.0.0.2");
    ASSERT_GT(origin.port, 0);
    ASSERT_GT(otherHost.port, 0) << "127.0.0.2 must be reachable on the loopback interface";
    origin.redirect("/same", "/echo");
    origin.redirect("/elsewhere", otherHost.url("/echo"));

    Headers headers;
    headers.set("Cookie", "session=secret");
    headers.set("Referer", "https://entry.example/");

    ASSERT_EQ(fetch(origin.url("/same"), headers), 200);
    ASSERT_EQ(origin.requests().size(), 1u);
    EXPECT_EQ(headerValue(origin.requests()[0], "Cookie"), "session=secret");

    ASSERT_EQ(fetch(origin.url("/elsewhere"), headers), 200);
    const auto elsewhere = otherHost.requests();
    ASSERT_EQ(elsewhere.size(), 1u);
    EXPECT_EQ(elsewhere[0].count("Cookie"), 0u);
    EXPECT_EQ(headerValue(elsewhere[0], "Referer"), "https://entry.example/");
}
