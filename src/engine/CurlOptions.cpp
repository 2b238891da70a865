#include "CurlOptions.h"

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
