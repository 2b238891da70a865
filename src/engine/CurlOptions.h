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

    // No signals (libcurl runs on worker threads), the protocol restriction, the program's
    // User-Agent, and redirects followed up to maxRedirects with the previous address sent as
    // Referer. Returns the first option libcurl refused, else CURLE_OK.
    static CURLcode applyTransferDefaults(CURL* handle);

    // "kel/<version>": the program names itself honestly on every request, since some servers
    // refuse clients that send no User-Agent at all.
    static std::string userAgent();

    // Sends userAgent() with every request of the handle, redirects included.
    static CURLcode identify(CURL* handle);

    // Limits the first request and every redirect to allowedProtocols.
    static CURLcode restrictProtocols(CURL* handle);

    // Refuses, before anything is sent, every request of the handle (the first and each redirect)
    // whose address is neither HTTPS nor plain HTTP to the loopback interface
    // (Api::isSecureAddress); the transfer then ends with CURLE_ABORTED_BY_CALLBACK. For fetching
    // code that no checksum vouches for.
    static CURLcode allowSecureAddressesOnly(CURL* handle);
};
