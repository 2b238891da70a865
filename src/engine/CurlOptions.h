#pragma once

#include <curl/curl.h>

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
};
