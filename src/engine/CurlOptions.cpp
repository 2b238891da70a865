#include "CurlOptions.h"

#include "Api.h"
#include "Utf8Text.h"

#include "KelVersion.h"

namespace
{
// libcurl calls this once the connection for a request is made and before the request is sent;
// the handle's effective address is then the one about to be asked, a redirect's target included.
int refuseInsecureAddress(void* handle, char*, char*, int, int)
{
    const char* address = nullptr;
    if (curl_easy_getinfo(static_cast<CURL*>(handle), CURLINFO_EFFECTIVE_URL, &address) != CURLE_OK
        || address == nullptr || !Api::isSecureAddress(Utf8Text::fromCString(address)))
        return CURL_PREREQFUNC_ABORT;
    return CURL_PREREQFUNC_OK;
}
}

CURLcode CurlOptions::applyTransferDefaults(CURL* handle)
{
    CURLcode result = curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
    if (result == CURLE_OK)
        result = restrictProtocols(handle);
    if (result == CURLE_OK)
        result = identify(handle);
    if (result == CURLE_OK)
        result = curl_easy_setopt(handle, CURLOPT_FOLLOWLOCATION, 1L);
    if (result == CURLE_OK)
        result = curl_easy_setopt(handle, CURLOPT_MAXREDIRS, maxRedirects);
    if (result == CURLE_OK)
        result = curl_easy_setopt(handle, CURLOPT_AUTOREFERER, 1L);
    return result;
}

std::string CurlOptions::userAgent()
{
    return "kel/" + std::to_string(kel::currentVersion);
}

CURLcode CurlOptions::identify(CURL* handle)
{
    // libcurl copies the text, so the temporary may go at once.
    return curl_easy_setopt(handle, CURLOPT_USERAGENT, userAgent().c_str());
}

CURLcode CurlOptions::restrictProtocols(CURL* handle)
{
    const auto result = curl_easy_setopt(handle, CURLOPT_PROTOCOLS_STR, allowedProtocols);
    if (result != CURLE_OK)
        return result;
    return curl_easy_setopt(handle, CURLOPT_REDIR_PROTOCOLS_STR, allowedProtocols);
}

CURLcode CurlOptions::allowSecureAddressesOnly(CURL* handle)
{
    const auto result = curl_easy_setopt(handle, CURLOPT_PREREQFUNCTION, &refuseInsecureAddress);
    if (result != CURLE_OK)
        return result;
    return curl_easy_setopt(handle, CURLOPT_PREREQDATA, handle);
}
