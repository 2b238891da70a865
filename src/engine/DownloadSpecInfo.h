#pragma once

#include <juce_core/juce_core.h>

// What probing a link found out about the file behind it.
struct DownloadSpecInfo
{
    int responseCode = 0;        // status of the final response (for FTP the refusing reply); 0: none
    juce::String url;            // where the file is fetched from
    juce::String originalUrl;    // the link that was probed
    juce::String finalUrl;       // where the final response came from, after every followed redirect
    juce::String contentType;    // empty when the server named none
    juce::String filename;       // from Content-Disposition; empty when none
    juce::String username;
    juce::String password;
    juce::int64 contentLength = -1; // -1 when unknown
    bool resumable = false;      // byte ranges may be asked for
    juce::String validator;      // strong ETag, else Last-Modified; empty when none (ResponseHeaders)
    // Whether the probe reached the file: a 2xx reply for HTTP; for FTP, libcurl's own verdict.
    bool succeeded = false;
    juce::String transferError;  // libcurl's words for a transfer that failed; empty otherwise
    int failureCause = 0;        // a FailureCause code for a probe that failed; 0 otherwise

    // The name the file is saved under: the server's Content-Disposition name, else the name
    // the browser suggested with the link, else the final address's name with an extension for
    // the final response's type. A redirect's own address and type never name the file.
    juce::String chooseFileName(const juce::String& suggestedName) const;
};
