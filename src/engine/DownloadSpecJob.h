#pragma once

#include "DownloadSpecInfo.h"
#include "DownloadSpecTicket.h"
#include "ResponseHeaders.h"

#include "Headers.h"

#include <juce_core/juce_core.h>

#include <memory>
#include <optional>
#include <string>

// One probe of a link on the probe pool: a GET that reads the final response's status, size,
// type and headers and ends as soon as the body starts. The result goes to the ticket of the
// run that asked. The probe ends early when the pool stops, when the ticket is cancelled, and
// when the server sends nothing for the data time-out.
class DownloadSpecJob : public juce::ThreadPoolJob
{
public:
    struct Request
    {
        juce::String url;
        juce::String username;
        juce::String password;
        juce::String referer;
        Headers headers;
        juce::String proxyUrl;
        juce::String proxyAuth;
        juce::int64 dataTimeoutMilliseconds = 120000;
        int waitMilliseconds = 100; // longest single wait for network activity
        // Only HTTPS or loopback HTTP, on every redirect too (CurlOptions::allowSecureAddressesOnly).
        bool secureAddressesOnly = false;
    };

    // Content-Disposition values longer than this many bytes (of UTF-8) are cut before they are
    // searched: the search's depth of recursion grows with the bytes, not the characters.
    static constexpr int maxContentDispositionLength = 2048;

    DownloadSpecJob(Request request, std::shared_ptr<DownloadSpecTicket> ticket);

    JobStatus runJob() override;

    // Runs the probe on the calling thread and returns its result.
    DownloadSpecInfo probe();

    // The file name a Content-Disposition value gives, with quotes and the characters \ / : * ?
    // | < > " removed; empty when it names none. A filename*= in UTF-8 or ISO-8859-1 wins over a
    // plain filename=. Not yet a safe file name: the caller passes it through
    // Filenames::getUniqueFilename.
    static juce::String getFilenameFromContentDisposition(const juce::String& value);

    // Whether a server with these response headers takes byte ranges.
    static bool isResumable(const ResponseHeaders& headers);

private:
    static std::optional<juce::String> findExtendedFilename(const std::string& text);
    static juce::String findPlainFilename(const std::string& text);
    bool shouldStop();
    static size_t headerCallback(char* data, size_t size, size_t count, void* job);
    static size_t dataCallback(char* data, size_t size, size_t count, void* job);

    const Request request;
    const std::shared_ptr<DownloadSpecTicket> ticket;
    ResponseHeaders responseHeaders;
    bool gotData = false;
    juce::int64 lastActivity = 0;
};
