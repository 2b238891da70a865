#pragma once

#include <curl/curl.h>
#include <juce_core/juce_core.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// The header fields of the last response of a transfer, collected from libcurl's header callback.
// Names are compared without regard to case: HTTP/2 sends them in lower case, and libcurl
// negotiates HTTP/2 over HTTPS. A status line starts a new response (a redirect or an interim
// 1xx reply), so after a transfer only the final response's fields remain.
class ResponseHeaders
{
public:
    // Points the handle's header callback at this collector, which must outlive the transfer.
    CURLcode attachTo(CURL* handle);

    // libcurl header callback; userData is the ResponseHeaders.
    static size_t headerCallback(char* data, size_t size, size_t count, void* userData);

    // One header line as libcurl delivers it, line break included or not.
    void addLine(std::string_view line);

    // The value of a field; a field sent more than once gives its values joined by ", ", as a
    // list-valued field reads in HTTP.
    std::optional<std::string> find(std::string_view name) const;
    bool contains(std::string_view name) const { return find(name).has_value(); }

    // What names this version of the file in an If-Range request: the ETag when it is a strong
    // one, else Last-Modified; empty when the response has neither. A weak ETag ("W/...") only
    // says that two versions mean the same, not that their bytes are equal, so it never vouches
    // for a range.
    juce::String getRangeValidator() const;

    // The status line of the last response ("HTTP/1.1 200 OK"), empty before one arrived.
    const std::string& getStatusLine() const { return statusLine; }

    // FTP answers with numbered replies ("213 10485760", "550 No such file"), which libcurl hands
    // to the header callback like header lines; they are kept apart from the fields.
    // The size in the last reply to SIZE (213 and a number; MDTM, also 213, is never asked for).
    std::optional<int64_t> getFtpFileSize() const { return ftpFileSize; }
    // The code of the last reply that refused a command (4xx or 5xx), 0 when none did. A failed
    // FTP transfer ends at that refusal; the transfer's response code may instead hold the reply
    // to the QUIT that libcurl sends when it closes the connection afterwards.
    int getFtpRefusalCode() const { return ftpRefusalCode; }

    void clear();

private:
    bool addFtpReply(std::string_view line);

    std::string statusLine;
    std::optional<int64_t> ftpFileSize;
    int ftpRefusalCode = 0;
    std::vector<std::pair<std::string, std::string>> fields;
};
