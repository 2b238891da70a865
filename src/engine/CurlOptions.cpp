#include "CurlOptions.h"

#include <memory>
#include <string_view>

namespace
{
std::string_view trimmed(std::string_view text)
{
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos)
        return {};
    const auto last = text.find_last_not_of(" \t");
    return text.substr(first, last - first + 1);
}

bool isSafeCookieText(std::string_view text)
{
    return text.find_first_of("\t\r\n") == std::string_view::npos;
}

std::string hostOf(const std::string& url)
{
    const std::unique_ptr<CURLU, decltype(&curl_url_cleanup)> parsed(curl_url(), curl_url_cleanup);
    if (parsed == nullptr || curl_url_set(parsed.get(), CURLUPART_URL, url.c_str(), 0) != CURLUE_OK)
        return {};

    char* host = nullptr;
    if (curl_url_get(parsed.get(), CURLUPART_HOST, &host, 0) != CURLUE_OK || host == nullptr)
        return {};

    std::string result(host);
    curl_free(host);
    // An IPv6 literal comes in brackets; the cookie store compares bare host names.
    if (result.size() > 2 && result.front() == '[' && result.back() == ']')
        result = result.substr(1, result.size() - 2);
    return result;
}
}

CURLcode CurlOptions::applyTransferDefaults(CURL* handle)
{
    CURLcode result = curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
    if (result == CURLE_OK)
        result = restrictProtocols(handle);
    if (result == CURLE_OK)
        result = curl_easy_setopt(handle, CURLOPT_FOLLOWLOCATION, 1L);
    if (result == CURLE_OK)
        result = curl_easy_setopt(handle, CURLOPT_MAXREDIRS, maxRedirects);
    if (result == CURLE_OK)
        result = curl_easy_setopt(handle, CURLOPT_AUTOREFERER, 1L);
    return result;
}

CURLcode CurlOptions::restrictProtocols(CURL* handle)
{
    const auto result = curl_easy_setopt(handle, CURLOPT_PROTOCOLS_STR, allowedProtocols);
    if (result != CURLE_OK)
        return result;
    return curl_easy_setopt(handle, CURLOPT_REDIR_PROTOCOLS_STR, allowedProtocols);
}

CURLcode CurlOptions::sendCookieToHostOnly(CURL* handle, const std::string& url, const std::string& cookieHeader)
{
    const auto host = hostOf(url);
    if (host.empty() || !isSafeCookieText(host))
        return CURLE_URL_MALFORMAT;

    std::string_view rest(cookieHeader);
    while (!rest.empty())
    {
        const auto end = rest.find(';');
        const auto pair = trimmed(rest.substr(0, end));
        rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);

        const auto equals = pair.find('=');
        if (equals == std::string_view::npos)
            continue;
        const auto name = trimmed(pair.substr(0, equals));
        const auto value = trimmed(pair.substr(equals + 1));
        if (name.empty() || !isSafeCookieText(name) || !isSafeCookieText(value))
            continue;

        // A cookie-file line: exact host (no subdomains), every path, not only over TLS,
        // a session cookie. Adding one also switches libcurl's cookie engine on.
        std::string line = host;
        line.append("\tFALSE\t/\tFALSE\t0\t").append(name).append("\t").append(value);
        const auto result = curl_easy_setopt(handle, CURLOPT_COOKIELIST, line.c_str());
        if (result != CURLE_OK)
            return result;
    }
    return CURLE_OK;
}
