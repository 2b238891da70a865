#include "DownloadSpecJob.h"

#include "CurlEasyHandle.h"
#include "CurlMultiHandle.h"
#include "CurlOptions.h"
#include "MonotonicClock.h"
#include "TransferFailure.h"

#include "ExtendedParameterValue.h"
#include "Utf8Text.h"

#include <algorithm>
#include <cstring>
#include <regex>

namespace
{
bool isHttpScheme(CURL* handle)
{
    const char* scheme = nullptr;
    if (curl_easy_getinfo(handle, CURLINFO_SCHEME, &scheme) != CURLE_OK || scheme == nullptr)
        return true;
    return juce::String(scheme).startsWithIgnoreCase("http");
}

juce::int64 now()
{
    return MonotonicClock::steady().nowMilliseconds();
}
}

DownloadSpecJob::DownloadSpecJob(Request requestToProbe, std::shared_ptr<DownloadSpecTicket> ticketToAnswer)
    : juce::ThreadPoolJob("KEL::DownloadSpecJob"), request(std::move(requestToProbe)), ticket(std::move(ticketToAnswer))
{
}

juce::ThreadPoolJob::JobStatus DownloadSpecJob::runJob()
{
    const auto result = probe();
    if (ticket != nullptr)
        ticket->deliver(result);
    return jobHasFinished;
}

bool DownloadSpecJob::shouldStop()
{
    return shouldExit() || (ticket != nullptr && ticket->isCancelled());
}

DownloadSpecInfo DownloadSpecJob::probe()
{
    DownloadSpecInfo info;
    info.url = request.url;
    info.originalUrl = request.url;
    info.finalUrl = request.url;
    info.username = request.username;
    info.password = request.password;

    CurlEasyHandle easy;
    CurlMultiHandle multi;
    CURL* handle = easy.get();

    CurlOptions::applyTransferDefaults(handle);
    if (request.secureAddressesOnly && CurlOptions::allowSecureAddressesOnly(handle) != CURLE_OK)
        return info; // not probed, so not succeeded
    curl_easy_setopt(handle, CURLOPT_URL, request.url.toRawUTF8());
    curl_easy_setopt(handle, CURLOPT_HEADERFUNCTION, &DownloadSpecJob::headerCallback);
    curl_easy_setopt(handle, CURLOPT_HEADERDATA, this);
    curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, &DownloadSpecJob::dataCallback);
    curl_easy_setopt(handle, CURLOPT_WRITEDATA, this);
    if (request.proxyUrl.isNotEmpty())
    {
        curl_easy_setopt(handle, CURLOPT_PROXY, request.proxyUrl.toRawUTF8());
        if (request.proxyAuth.isNotEmpty())
            curl_easy_setopt(handle, CURLOPT_PROXYUSERPWD, request.proxyAuth.toRawUTF8());
    }
    // A login may be a password alone (an access token with no user name).
    if (request.username.isNotEmpty() || request.password.isNotEmpty())
    {
        curl_easy_setopt(handle, CURLOPT_USERNAME, request.username.toRawUTF8());
        curl_easy_setopt(handle, CURLOPT_PASSWORD, request.password.toRawUTF8());
    }
    if (request.referer.isNotEmpty())
        curl_easy_setopt(handle, CURLOPT_REFERER, request.referer.toRawUTF8());
    const auto requestHeaders = request.headers.setCurlHeaders(handle);

    curl_multi_add_handle(multi.get(), handle);
    lastActivity = now();
    CURLcode transferResult = CURLE_OK;
    bool transferEnded = false;

    while (!shouldStop())
    {
        int activeSockets = 0;
        if (curl_multi_poll(multi.get(), nullptr, 0, request.waitMilliseconds, &activeSockets) != CURLM_OK)
            break;

        int running = 0;
        curl_multi_perform(multi.get(), &running);

        int queued = 0;
        while (const auto* message = curl_multi_info_read(multi.get(), &queued))
        {
            if (message->msg == CURLMSG_DONE)
            {
                transferResult = message->data.result;
                transferEnded = true;
            }
        }

        if (gotData || running == 0 || transferEnded)
            break;
        if (now() - lastActivity >= request.dataTimeoutMilliseconds)
            break;
    }
    // Removing the transfer ends it: only the headers and the first body bytes were needed.
    curl_multi_remove_handle(multi.get(), handle);

    long code = 0;
    curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &code);
    info.responseCode = static_cast<int>(code);

    curl_off_t length = -1;
    curl_easy_getinfo(handle, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
    info.contentLength = length;

    const char* redirect = nullptr;
    if (curl_easy_getinfo(handle, CURLINFO_REDIRECT_URL, &redirect) == CURLE_OK && redirect != nullptr)
        info.url = Utf8Text::fromCString(redirect);

    const char* effective = nullptr;
    if (curl_easy_getinfo(handle, CURLINFO_EFFECTIVE_URL, &effective) == CURLE_OK && effective != nullptr)
        info.finalUrl = Utf8Text::fromBytes(effective, std::strlen(effective));

    const char* contentType = nullptr;
    if (curl_easy_getinfo(handle, CURLINFO_CONTENT_TYPE, &contentType) == CURLE_OK && contentType != nullptr)
        info.contentType = Utf8Text::fromCString(contentType);

    if (const auto disposition = responseHeaders.find("Content-Disposition"))
        info.filename = getFilenameFromContentDisposition(Utf8Text::fromBytes(*disposition));

    if (isHttpScheme(handle))
    {
        info.succeeded = code >= 200 && code <= 299;
        info.resumable = isResumable(responseHeaders);
        info.validator = responseHeaders.getRangeValidator();
    }
    else
    {
        // FTP has no status to judge by: libcurl's own result says whether the file was reached,
        // and a server that tells the size takes REST, libcurl's way of asking for a range.
        info.succeeded = gotData || (transferEnded && transferResult == CURLE_OK);
        info.resumable = info.contentLength >= 0;
        if (!info.succeeded)
            info.responseCode = responseHeaders.getFtpRefusalCode();
    }
    if (transferEnded && transferResult != CURLE_OK)
        info.transferError = curl_easy_strerror(transferResult);
    if (!info.succeeded)
        info.failureCause = TransferFailure::causeOf(
            TransferFailure::read(handle, transferEnded ? transferResult : CURLE_OK, request.proxyUrl.isNotEmpty()));
    if (shouldStop())
        info.succeeded = false;
    return info;
}

juce::String DownloadSpecJob::getFilenameFromContentDisposition(const juce::String& value)
{
    // The cut, counted in bytes, keeps the regular expressions' work small whatever a server sends.
    auto text = value.toStdString();
    text.resize(std::min(text.size(), static_cast<size_t>(maxContentDispositionLength)));
    const auto name = findExtendedFilename(text).value_or(findPlainFilename(text));
    return name.removeCharacters("\\/:*?|<>\"");
}

std::optional<juce::String> DownloadSpecJob::findExtendedFilename(const std::string& text)
{
    // filename*= wins over filename=, wherever each stands, as it does in browsers: servers send
    // both so that old clients get an ASCII name and new ones the real one.
    static const std::regex pattern("(^|[;\\s])filename\\*\\s*=\\s*\"?([^;\"\\r\\n]*)",
                                    std::regex::ECMAScript | std::regex::icase);
    std::smatch match;
    if (!std::regex_search(text, match, pattern))
        return std::nullopt;
    return ExtendedParameterValue::decode(Utf8Text::fromBytes(match[2].str()));
}

juce::String DownloadSpecJob::findPlainFilename(const std::string& text)
{
    // A run without "*" between the parameter's name and "=": a filename*= that could not be
    // decoded is no plain name.
    static const std::regex pattern("filename[^;=\\n*]*=(([\"'])[^\\r\\n]*?\\2|[^;\\n]*)");
    std::smatch match;
    if (!std::regex_search(text, match, pattern))
        return {};

    const auto name = Utf8Text::fromBytes(match[1].str());
    return name.trimCharactersAtStart("\"'").trimCharactersAtEnd("\"'");
}

bool DownloadSpecJob::isResumable(const ResponseHeaders& headers)
{
    if (const auto acceptRanges = headers.find("Accept-Ranges"); acceptRanges && *acceptRanges != "none")
        return true;

    const auto allowed = headers.find("Access-Control-Allow-Headers");
    if (!allowed)
        return false;

    juce::StringArray tokens;
    tokens.addTokens(Utf8Text::fromBytes(*allowed), ",", "\"");
    return tokens.contains("Range");
}

size_t DownloadSpecJob::headerCallback(char* data, size_t size, size_t count, void* userData)
{
    auto* job = static_cast<DownloadSpecJob*>(userData);
    job->lastActivity = now();
    return ResponseHeaders::headerCallback(data, size, count, &job->responseHeaders);
}

size_t DownloadSpecJob::dataCallback(char*, size_t size, size_t count, void* userData)
{
    auto* job = static_cast<DownloadSpecJob*>(userData);
    job->gotData = true;
    job->lastActivity = now();
    return size * count;
}
