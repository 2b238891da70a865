#pragma once

#include "HttpRequest.h"

#include <juce_core/juce_core.h>

#include <cstdint>

// Decides whether a request to the browser listener may come from the browser extension.
//
// Any web page can make the browser post to 127.0.0.1 (a form or a no-cors fetch needs no
// preflight), and a page reached through a name that resolves to 127.0.0.1 (DNS rebinding)
// reads as same-origin to the browser. So a request is refused when:
// - it carries an Origin that is not a browser extension's (web pages always send theirs; the
//   extension sends its own or none), or more than one Origin;
// - its Host is not exactly one of "127.0.0.1:<port>" and "localhost:<port>" (a rebound name
//   shows up here), or it has no Host or more than one.
class RequestSenderCheck
{
public:
    // The reason to refuse the request, for the log; empty when the sender is acceptable.
    // port is the port the listener actually listens on.
    static juce::String findRefusal(const HttpRequest& request, std::uint16_t port);

    static bool isExtensionOrigin(const std::string& origin);

private:
    static juce::String checkOrigin(const HttpRequest& request);
    static juce::String checkHost(const HttpRequest& request, std::uint16_t port);

    // A header value fit for one log line: control characters removed, length limited.
    static juce::String forLog(const std::string& value);
};
