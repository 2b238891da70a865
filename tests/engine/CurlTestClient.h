#pragma once

#include "ResponseHeaders.h"

#include <curl/curl.h>

#include <functional>
#include <string>

// A plain blocking libcurl GET for tests that check a server's replies byte for byte.
class CurlTestClient
{
public:
    struct Result
    {
        CURLcode code = CURLE_OK;
        long status = 0;
        std::string body;
        ResponseHeaders headers;
        curl_off_t contentLength = -1; // -1 when the reply gave none
        long redirects = 0;
        double seconds = 0;
    };

    // configure sets further options (range, cookie, time-outs ...) before the transfer runs.
    static Result fetch(const std::string& url, const std::function<void(CURL*)>& configure = {});
};
