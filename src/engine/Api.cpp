#include "Api.h"

#include "CurlEasyHandle.h"
#include "CurlMultiHandle.h"
#include "CurlOptions.h"
#include "Utf8Text.h"

#include <arpa/inet.h>
#include <netinet/in.h>

#include <algorithm>
#include <chrono>
#include <limits>
#include <memory>
#include <string_view>

namespace
{
using Clock = std::chrono::steady_clock;

struct Address
{
    std::string scheme;
    std::string host;
};

std::optional<std::string> urlPart(CURLU* url, CURLUPart which)
{
    char* text = nullptr;
    if (curl_url_get(url, which, &text, 0) != CURLUE_OK || text == nullptr)
        return std::nullopt;
    std::string result(text);
    curl_free(text);
    return result;
}

std::optional<Address> parseAddress(const std::string& url)
{
    const std::unique_ptr<CURLU, decltype(&curl_url_cleanup)> parsed(curl_url(), curl_url_cleanup);
    if (parsed == nullptr || curl_url_set(parsed.get(), CURLUPART_URL, url.c_str(), 0) != CURLUE_OK)
        return std::nullopt;

    auto scheme = urlPart(parsed.get(), CURLUPART_SCHEME);
    auto host = urlPart(parsed.get(), CURLUPART_HOST);
    if (!scheme || !host || host->empty())
        return std::nullopt;
    return Address { juce::String(*scheme).toLowerCase().toStdString(),
                     juce::String(*host).toLowerCase().toStdString() };
}

bool isLoopbackHost(const std::string& host)
{
    if (host == "localhost")
        return true;

    if (host.size() > 2 && host.front() == '[' && host.back() == ']')
    {
        in6_addr address {};
        return inet_pton(AF_INET6, host.substr(1, host.size() - 2).c_str(), &address) == 1
            && IN6_IS_ADDR_LOOPBACK(&address);
    }

    in_addr address {};
    return inet_pton(AF_INET, host.c_str(), &address) == 1 && (ntohl(address.s_addr) >> 24) == 127;
}

bool isLoopbackAddress(const std::string& url)
{
    const auto address = parseAddress(url);
    return address && isLoopbackHost(address->host);
}

bool isRedirect(long status)
{
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

struct BodySink
{
    std::string body;
    size_t maxBytes = 0;
};

size_t collectBody(char* data, size_t size, size_t count, void* userData)
{
    auto& sink = *static_cast<BodySink*>(userData);
    const auto bytes = size * count;
    if (bytes > sink.maxBytes - sink.body.size())
        return 0; // makes libcurl end the transfer with a write error
    sink.body.append(data, bytes);
    return bytes;
}

struct Reply
{
    long status = 0;
    std::string body;
    std::string redirect;
};

// Removes the easy handle from the multi handle before either is cleaned up.
class AddedHandle
{
public:
    AddedHandle(CURLM* multiHandle, CURL* easyHandle)
        : multi(multiHandle), easy(easyHandle), added(curl_multi_add_handle(multi, easy) == CURLM_OK)
    {
    }
    ~AddedHandle()
    {
        if (added)
            curl_multi_remove_handle(multi, easy);
    }
    AddedHandle(const AddedHandle&) = delete;
    AddedHandle& operator=(const AddedHandle&) = delete;

    bool isAdded() const { return added; }

private:
    CURLM* multi;
    CURL* easy;
    bool added;
};

bool configure(CURL* handle, const std::string& address, const Api::Limits& limits,
               int64_t remainingMilliseconds, BodySink& sink)
{
    const auto connectTimeout = std::min(limits.connectTimeoutMilliseconds, remainingMilliseconds);
    CURLcode result = curl_easy_setopt(handle, CURLOPT_URL, address.c_str());
    const auto set = [&](CURLoption option, auto value) {
        if (result == CURLE_OK)
            result = curl_easy_setopt(handle, option, value);
    };
    set(CURLOPT_NOSIGNAL, 1L);
    set(CURLOPT_PROTOCOLS_STR, "http,https");
    if (result == CURLE_OK)
        result = CurlOptions::identify(handle);
    // Redirects are followed by the caller, which checks each target first.
    set(CURLOPT_FOLLOWLOCATION, 0L);
    set(CURLOPT_SSL_VERIFYPEER, 1L);
    set(CURLOPT_SSL_VERIFYHOST, 2L);
    set(CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(std::max<int64_t>(1, connectTimeout)));
    set(CURLOPT_TIMEOUT_MS, static_cast<long>(std::max<int64_t>(1, remainingMilliseconds)));
    set(CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(limits.maxBodyBytes));
    set(CURLOPT_WRITEFUNCTION, &collectBody);
    set(CURLOPT_WRITEDATA, static_cast<void*>(&sink));
    // Traffic to this machine has no business going through a proxy.
    if (isLoopbackAddress(address))
        set(CURLOPT_NOPROXY, "*");
    return result == CURLE_OK;
}

// One request, no redirect followed.
std::optional<Reply> fetchOnce(const std::string& address, const Api::Limits& limits,
                               int64_t remainingMilliseconds, const Api::StopRequested& stopRequested)
{
    CurlEasyHandle easy;
    BodySink sink;
    sink.maxBytes = limits.maxBodyBytes;
    if (!configure(easy.get(), address, limits, remainingMilliseconds, sink))
        return std::nullopt;

    CurlMultiHandle multi;
    const AddedHandle added(multi.get(), easy.get());
    if (!added.isAdded())
        return std::nullopt;

    // A multi handle rather than curl_easy_perform, so that a stop request is noticed between
    // short waits instead of after the whole transfer.
    for (int running = 1;;)
    {
        if (stopRequested && stopRequested())
            return std::nullopt;
        if (curl_multi_perform(multi.get(), &running) != CURLM_OK)
            return std::nullopt;
        if (running == 0)
            break;
        if (curl_multi_poll(multi.get(), nullptr, 0, Api::stopCheckIntervalMilliseconds, nullptr) != CURLM_OK)
            return std::nullopt;
    }

    CURLcode result = CURLE_FAILED_INIT;
    int queued = 0;
    while (const CURLMsg* message = curl_multi_info_read(multi.get(), &queued))
        if (message->msg == CURLMSG_DONE)
            result = message->data.result;
    if (result != CURLE_OK)
        return std::nullopt;

    Reply reply;
    curl_easy_getinfo(easy.get(), CURLINFO_RESPONSE_CODE, &reply.status);
    const char* redirect = nullptr;
    if (curl_easy_getinfo(easy.get(), CURLINFO_REDIRECT_URL, &redirect) == CURLE_OK && redirect != nullptr)
        reply.redirect = redirect;
    reply.body = std::move(sink.body);
    return reply;
}

std::optional<std::string> fetch(const std::string& url, const Api::Limits& limits,
                                 const Api::StopRequested& stopRequested)
{
    const auto deadline = Clock::now() + std::chrono::milliseconds(limits.totalTimeoutMilliseconds);
    std::string address = url;
    for (int redirects = 0;; ++redirects)
    {
        if (!Api::isSecureAddress(address))
            return std::nullopt;
        const auto remaining =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (remaining <= 0)
            return std::nullopt;

        auto reply = fetchOnce(address, limits, remaining, stopRequested);
        if (!reply)
            return std::nullopt;
        if (reply->status == 200)
            return std::move(reply->body);
        if (!isRedirect(reply->status) || reply->redirect.empty() || redirects >= limits.maxRedirects)
            return std::nullopt;
        address = reply->redirect;
    }
}

nlohmann::json parse(std::string_view text, int maxNestingDepth)
{
    constexpr std::string_view byteOrderMark = "\xEF\xBB\xBF";
    if (text.substr(0, byteOrderMark.size()) == byteOrderMark)
        text.remove_prefix(byteOrderMark.size());

    bool tooDeep = false;
    const auto limitDepth = [&](int depth, nlohmann::json::parse_event_t, nlohmann::json&) {
        if (depth > maxNestingDepth)
            tooDeep = true;
        return !tooDeep;
    };
    auto json = nlohmann::json::parse(text.begin(), text.end(), limitDepth, false);
    if (tooDeep || json.is_discarded())
        return nullptr;
    return json;
}
} // namespace

nlohmann::json Api::send(const juce::String& url, const Limits& limits, const StopRequested& stopRequested)
{
    try
    {
        const auto body = fetch(url.toStdString(), limits, stopRequested);
        if (!body)
            return nullptr;
        return parse(*body, limits.maxNestingDepth);
    }
    catch (...)
    {
        // Out of memory or libcurl unavailable: as unusable as any other failed fetch.
        return nullptr;
    }
}

nlohmann::json Api::send(const juce::String& url)
{
    return send(url, Limits {});
}

juce::String Api::getString(nlohmann::json json, const juce::String& key, const juce::String& defaultValue)
{
    if (!json.is_object())
        return defaultValue;
    const auto member = json.find(key.toStdString());
    if (member == json.end() || !member->is_string())
        return defaultValue;
    const auto& text = member->get_ref<const std::string&>();
    return Utf8Text::fromBytes(text);
}

int Api::getInt(nlohmann::json json, const juce::String& key)
{
    return findInt(json, key).value_or(0);
}

std::optional<int> Api::findInt(const nlohmann::json& json, const juce::String& key)
{
    if (!json.is_object())
        return std::nullopt;
    const auto member = json.find(key.toStdString());
    if (member == json.end())
        return std::nullopt;

    if (member->is_number_unsigned())
    {
        const auto value = member->get<uint64_t>();
        if (value <= static_cast<uint64_t>(std::numeric_limits<int>::max()))
            return static_cast<int>(value);
    }
    else if (member->is_number_integer())
    {
        const auto value = member->get<int64_t>();
        if (value >= std::numeric_limits<int>::min() && value <= std::numeric_limits<int>::max())
            return static_cast<int>(value);
    }
    return std::nullopt;
}

bool Api::isSecureAddress(const juce::String& url)
{
    const auto address = parseAddress(url.toStdString());
    if (!address)
        return false;
    return address->scheme == "https" || (address->scheme == "http" && isLoopbackHost(address->host));
}
