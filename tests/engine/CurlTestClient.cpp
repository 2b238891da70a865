#include "CurlTestClient.h"

#include "CurlEasyHandle.h"

namespace
{
size_t appendBody(char* data, size_t size, size_t count, void* body)
{
    static_cast<std::string*>(body)->append(data, size * count);
    return size * count;
}
}

CurlTestClient::Result CurlTestClient::fetch(const std::string& url, const std::function<void(CURL*)>& configure)
{
    Result result;
    CurlEasyHandle easy;
    CURL* handle = easy.get();
    curl_easy_setopt(handle, CURLOPT_URL, url.c_str());
    curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, &appendBody);
    curl_easy_setopt(handle, CURLOPT_WRITEDATA, &result.body);
    result.headers.attachTo(handle);
    if (configure)
        configure(handle);

    result.code = curl_easy_perform(handle);
    curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &result.status);
    curl_easy_getinfo(handle, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &result.contentLength);
    curl_easy_getinfo(handle, CURLINFO_REDIRECT_COUNT, &result.redirects);
    curl_easy_getinfo(handle, CURLINFO_TOTAL_TIME, &result.seconds);
    return result;
}
