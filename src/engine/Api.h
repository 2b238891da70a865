#pragma once

#include <juce_core/juce_core.h>
#include <nlohmann/json.hpp>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

// Fetches a small JSON document over HTTPS and reads typed members from it. Nothing here throws:
// whatever goes wrong with the fetch or the document reads as a null value or a default, so a
// caller on any thread survives a broken, hostile or captive-portal reply.
class Api
{
public:
    struct Limits
    {
        int64_t connectTimeoutMilliseconds = 10000;
        // For the whole fetch, redirects included: a server that trickles or stalls cannot hold
        // the caller longer than this.
        int64_t totalTimeoutMilliseconds = 20000;
        size_t maxBodyBytes = 1024 * 1024;
        int maxRedirects = 5;
        // Deeper documents are refused; a feed is a few levels deep.
        int maxNestingDepth = 32;
    };

    // Polled while a fetch runs; answering true abandons it.
    using StopRequested = std::function<bool()>;

    // How often a running fetch asks StopRequested, in milliseconds: the longest a stop waits.
    static constexpr int stopCheckIntervalMilliseconds = 20;

    // GET of url, following redirects itself so that every address on the way passes
    // isSecureAddress. A 200 reply's body, without a leading UTF-8 byte-order mark, parsed as
    // JSON, is the result. Every failure gives a null value: an address refused, no connection,
    // a time-out, a status other than 200, too many redirects, a body over the size cap, a body
    // that is not JSON or nests too deeply, or a stop request.
    static nlohmann::json send(const juce::String& url, const Limits& limits,
                               const StopRequested& stopRequested = {});
    static nlohmann::json send(const juce::String& url);

    // The member key of json when json is an object and the member is a JSON string, else
    // defaultValue.
    static juce::String getString(nlohmann::json json, const juce::String& key,
                                  const juce::String& defaultValue);

    // The member key of json when json is an object and the member is a JSON integer (signed or
    // unsigned) that fits an int, else 0. A floating-point number gives 0.
    static int getInt(nlohmann::json json, const juce::String& key);

    // Like getInt, but tells a missing or unusable member apart from a 0.
    static std::optional<int> findInt(const nlohmann::json& json, const juce::String& key);

    // Whether the program may fetch its own code, or the description of it, from url: HTTPS to
    // any host, or plain HTTP to the loopback interface (127.0.0.0/8, ::1 or "localhost"), whose
    // traffic never leaves this machine (the tests' servers listen there).
    static bool isSecureAddress(const juce::String& url);
};
