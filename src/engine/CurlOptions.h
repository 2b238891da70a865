#pragma once

#include <curl/curl.h>

#include <string>

// The libcurl options every request of the engine shares.
class CurlOptions
{
public:
    // Only these schemes are fetched, on the first request and on every redirect.
    static constexpr const char* allowedProtocols = "http,https,ftp";
    static constexpr long maxRedirects = 10;

    // No signals (libcurl runs on worker threads), the protocol restriction, and redirects
    // followed up to maxRedirects with the previous address sent as Referer. Returns the first
    // option libcurl refused, else CURLE_OK.
    static CURLcode applyTransferDefaults(CURL* handle);

    // Limits the first request and every redirect to allowedProtocols.
    static CURLcode restrictProtocols(CURL* handle);

    // Sends the cookies of a Cookie header value ("a=1; b=2") to the host of url only, never to
    // another host a redirect leads to (CURLOPT_COOKIE would follow redirects anywhere). Pairs
    // without a name or with a tab or line break are left out. Returns CURLE_URL_MALFORMAT when
    // url has no host.
    static CURLcode sendCookieToHostOnly(CURL* handle, const std::string& url, const std::string& cookieHeader);
};
