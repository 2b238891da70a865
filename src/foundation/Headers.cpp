#include "Headers.h"

#include <curl/curl.h>

namespace
{
// The white space trimmed from names and values; fixed so the result does not follow the locale.
const char* const trimmedCharacters = " \t\r\n\v\f";

juce::String trimmed(const juce::String& text)
{
    return text.trimCharactersAtStart(trimmedCharacters).trimCharactersAtEnd(trimmedCharacters);
}

// Index of the first colon outside double quotes in line, or -1.
int findSeparatingColon(const juce::String& line)
{
    bool quoted = false;
    int index = 0;
    for (auto p = line.getCharPointer(); !p.isEmpty(); ++p, ++index)
    {
        if (*p == '"')
            quoted = !quoted;
        else if (*p == ':' && !quoted)
            return index;
    }
    return -1;
}
} // namespace

Headers::Headers()
    : juce::HashMap<juce::String, juce::String>(initialSlotCount)
{
}

Headers::Headers(const Headers& other)
    : Headers()
{
    copyFromSource(other);
}

Headers::Headers(Headers&& other)
    : juce::HashMap<juce::String, juce::String>(1)
{
    // The moved-from map keeps the one-slot table, which is all a temporary about to be
    // destroyed needs.
    swapWith(other);
}

Headers& Headers::operator=(const Headers& other)
{
    if (this != &other)
    {
        clear();
        copyFromSource(other);
    }
    return *this;
}

void Headers::copyFromSource(const Headers& source)
{
    // Most downloads carry no headers; walking the empty slots of every copy costs more than
    // the rest of a record's copy.
    if (this == &source || source.size() == 0)
        return;

    for (Iterator entry(source); entry.next();)
        setFromRequest(entry.getKey(), entry.getValue());
}

void Headers::setFromRequest(const juce::String& name, const juce::String& value)
{
    set(withoutLineBreaks(name), withoutLineBreaks(value));
}

juce::String Headers::serialize() const
{
    juce::StringArray lines;
    for (Iterator entry(*this); entry.next();)
        lines.add(withoutLineBreaks(entry.getKey()) + ": " + withoutLineBreaks(entry.getValue()));
    // The map's own order follows its table and the order the entries came in; sorted, equal
    // maps always give the same text, so a stored row read back and saved compares unchanged.
    lines.sort(false);
    return lines.joinIntoString("\r\n");
}

void Headers::deserialize(const juce::String& text)
{
    // Every CR and LF ends a line, also inside double quotes: a quote left open in one entry
    // must not swallow the entries written after it.
    juce::StringArray lines;
    lines.addTokens(text, "\r\n", {});

    for (const auto& line : lines)
    {
        const int colon = findSeparatingColon(line);
        if (colon < 0)
            continue;
        set(trimmed(line.substring(0, colon)), trimmed(line.substring(colon + 1)));
    }
}

CurlHeaderList Headers::setCurlHeaders(void* curlHandle) const
{
    CurlHeaderList requestHeaders;
    auto* curl = static_cast<CURL*>(curlHandle);
    if (curl == nullptr)
        return requestHeaders;

    for (Iterator entry(*this); entry.next();)
    {
        const auto value = withoutLineBreaks(entry.getValue());
        if (entry.getKey() == "Referer")
            curl_easy_setopt(curl, CURLOPT_REFERER, value.toRawUTF8());
        else if (entry.getKey() == "Cookie" && value.isNotEmpty())
            requestHeaders.append("Cookie: " + value);
    }

    // A Cookie request header rather than CURLOPT_COOKIE: libcurl sends the option's cookies to
    // every host of a redirect chain, but leaves a custom Cookie header out once a redirect
    // leaves the first host.
    if (!requestHeaders.isEmpty())
        curl_easy_setopt(curl, CURLOPT_HTTPHEADER, requestHeaders.get());
    return requestHeaders;
}

juce::String Headers::withoutLineBreaks(const juce::String& text)
{
    // A juce::String ends at its first NUL, so only CR and LF can be left to remove.
    return text.removeCharacters("\r\n");
}

bool Headers::operator==(const Headers& other) const
{
    if (size() != other.size())
        return false;

    for (Iterator entry(*this); entry.next();)
        if (!other.contains(entry.getKey()) || other[entry.getKey()] != entry.getValue())
            return false;
    return true;
}
