#include "LoginInfo.h"

#include "Utf8Text.h"

#include <curl/curl.h>

#include <memory>

juce::String LoginInfo::domainOf(const juce::String& url)
{
    // libcurl's own reading of the address, so the key is the host the credentials will be sent
    // to, however the user information, brackets or escapes in the text are arranged.
    const std::unique_ptr<CURLU, decltype(&curl_url_cleanup)> parsed(curl_url(), curl_url_cleanup);
    constexpr unsigned int lenient = CURLU_GUESS_SCHEME | CURLU_NON_SUPPORT_SCHEME | CURLU_ALLOW_SPACE;
    if (parsed == nullptr || curl_url_set(parsed.get(), CURLUPART_URL, url.toRawUTF8(), lenient) != CURLUE_OK)
        return {};

    char* host = nullptr;
    if (curl_url_get(parsed.get(), CURLUPART_HOST, &host, 0) != CURLUE_OK || host == nullptr)
        return {};

    const auto result = Utf8Text::fromCString(host).toLowerCase();
    curl_free(host);
    return result;
}
