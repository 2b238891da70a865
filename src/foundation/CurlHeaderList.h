#pragma once

#include <juce_core/juce_core.h>

struct curl_slist;

// Owns a libcurl header list (curl_slist). libcurl does not copy the list handed to
// CURLOPT_HTTPHEADER, so whoever starts a transfer keeps this object alive until the easy handle
// has been cleaned up (or its CURLOPT_HTTPHEADER changed); destroying it frees the list.
class CurlHeaderList
{
public:
    CurlHeaderList() = default;
    ~CurlHeaderList();

    CurlHeaderList(CurlHeaderList&& other) noexcept;
    CurlHeaderList& operator=(CurlHeaderList&& other) noexcept;

    // Appends one "Name: value" line. Returns false when libcurl could not allocate the entry,
    // in which case the list is left as it was.
    bool append(const juce::String& line);

    curl_slist* get() const noexcept { return list; }
    bool isEmpty() const noexcept { return list == nullptr; }

private:
    void free() noexcept;

    curl_slist* list = nullptr;

    JUCE_DECLARE_NON_COPYABLE(CurlHeaderList)
};
