#include "RequestSenderCheck.h"

#include <array>
#include <string>

namespace
{
// The origins the extension's background page posts from, per browser.
constexpr std::array<const char*, 3> extensionSchemes { "chrome-extension://", "moz-extension://",
                                                        "safari-web-extension://" };

constexpr std::size_t maxLoggedValueLength = 200;

// Compared as bytes: a text conversion would end at an embedded NUL and could let a longer
// value pass as one of the accepted ones.
std::string lowerAscii(std::string text)
{
    for (auto& c : text)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return text;
}
} // namespace

juce::String RequestSenderCheck::findRefusal(const HttpRequest& request, std::uint16_t port)
{
    auto refusal = checkOrigin(request);
    if (refusal.isEmpty())
        refusal = checkHost(request, port);
    return refusal;
}

bool RequestSenderCheck::isExtensionOrigin(const std::string& origin)
{
    const auto lowered = lowerAscii(origin);
    for (const std::string scheme : extensionSchemes)
        if (lowered.size() > scheme.size() && lowered.compare(0, scheme.size(), scheme) == 0)
            return true;
    return false;
}

juce::String RequestSenderCheck::checkOrigin(const HttpRequest& request)
{
    const auto count = request.countHeaders("Origin");
    if (count == 0)
        return {}; // not sent by a web page: browsers add an Origin to every cross-origin POST
    if (count > 1)
        return "more than one Origin header";

    const auto& origin = *request.findHeader("Origin");
    if (! isExtensionOrigin(origin))
        return "Origin \"" + forLog(origin) + "\" is not a browser extension";
    return {};
}

juce::String RequestSenderCheck::checkHost(const HttpRequest& request, std::uint16_t port)
{
    const auto count = request.countHeaders("Host");
    if (count == 0)
        return "no Host header";
    if (count > 1)
        return "more than one Host header";

    const auto& host = *request.findHeader("Host");
    const auto lowered = lowerAscii(host);
    const auto portSuffix = ":" + std::to_string(port);
    if (lowered == "127.0.0.1" + portSuffix || lowered == "localhost" + portSuffix)
        return {};
    return "Host \"" + forLog(host) + "\" is not this listener";
}

juce::String RequestSenderCheck::forLog(const std::string& value)
{
    // Printable ASCII only: header bytes need not be valid UTF-8, and the framework's text class
    // reads past the end of a malformed UTF-8 sequence.
    std::string printable;
    for (const char c : value.substr(0, maxLoggedValueLength))
        printable += (c >= 0x20 && c < 0x7f) ? c : '?';
    if (value.size() > maxLoggedValueLength)
        printable += "...";
    return juce::String(printable);
}
