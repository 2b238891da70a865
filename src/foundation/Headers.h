#pragma once

#include "CurlHeaderList.h"

#include <juce_core/juce_core.h>

// The HTTP request headers of one download: header name to value, names compared exactly
// (case-sensitive). The map keeps no order.
//
// Header text that arrives from outside (the browser extension, a stored text, a response) may
// hold CR, LF or NUL characters; written into a request they would start extra header lines.
// Every way of filling the map from outside (deserialize, copyFromSource, setFromRequest)
// therefore removes them, and so do serialize and setCurlHeaders for entries put in with the
// plain HashMap::set. Names and values without such characters are kept exactly as given.
class Headers : public juce::HashMap<juce::String, juce::String>
{
public:
    // A download carries a handful of headers at most, and records are copied on every status
    // poll: a small table is cheaper to create, walk and free than the map's default one, and
    // grows by itself when more entries arrive.
    static constexpr int initialSlotCount = 7;

    Headers();
    Headers(const Headers& other);
    // Takes over other's entries; other is left empty (and usable).
    Headers(Headers&& other);
    Headers& operator=(const Headers& other);

    // Sets every entry of source into this map; entries whose names the source lacks stay.
    void copyFromSource(const Headers& source);

    // Sets one entry handed in from outside, with CR, LF and NUL removed from name and value.
    void setFromRequest(const juce::String& name, const juce::String& value);

    // The stored text form: "name: value" lines in sorted order joined by CR LF, no line end
    // after the last.
    juce::String serialize() const;

    // Reads a text form (or one received header line) into this map, adding and replacing
    // entries. Every CR and LF ends a line; a line is split into name and value at its first
    // colon outside double quotes; lines without such a colon are skipped.
    void deserialize(const juce::String& text);

    // Applies the "Referer" entry as CURLOPT_REFERER and the "Cookie" entry as a "Cookie:"
    // request header (CURLOPT_HTTPHEADER), which libcurl leaves out when a redirect goes to
    // another host. No other entry reaches the transfer. The returned list backs
    // CURLOPT_HTTPHEADER: keep it until the transfer on curlHandle has been cleaned up.
    [[nodiscard]] CurlHeaderList setCurlHeaders(void* curlHandle) const;

    // Removes CR, LF and NUL characters.
    static juce::String withoutLineBreaks(const juce::String& text);

    bool operator==(const Headers& other) const;
    bool operator!=(const Headers& other) const { return !(*this == other); }
};
