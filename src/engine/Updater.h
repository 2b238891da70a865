#pragma once

#include "KelVersion.h"

#include <juce_core/juce_core.h>
#include <nlohmann/json.hpp>

#include <memory>

// The update feed: where it is and what a reply means. The feed is a JSON object such as
//   {"version": 47, "changelog": "...", "released": "2024-05-01T10:00:00Z",
//    "urls": {"linux": "https://.../kel-47.deb"}, "sha256": "<64 hex digits>"}
class Updater
{
public:
    // The result of one check.
    struct Info
    {
        int version = 0;
        int currentVersion = kel::currentVersion;
        bool updateAvailable = false;
        juce::String url; // the installer's address; HTTPS (or loopback HTTP) when not empty
        juce::String changelog;
        juce::Time released;
        // The installer's SHA-256 in 64 lower-case hex digits, or empty when the feed gives none.
        juce::String sha256;
    };

    static constexpr const char* feedPath = "/downloads/update.json";
    // The value of the query's "os" and the member of "urls" that holds this platform's installer.
    static constexpr const char* platformName = "linux";
    // Names the environment variable that replaces the built-in base address of the feed.
    static constexpr const char* feedBaseVariable = "KEL_UPDATE_FEED_BASE";

    // The feed's base address (scheme, host, optional port, no trailing "/"): the environment
    // variable when it is set and not empty, else the address this program was built with.
    static juce::String getFeedBase();

    // The base, the feed's path, "?os=" and the platform name, then "&r=" and a fresh random
    // number in [0, 1), so that no cache between here and the feed answers for it.
    static juce::String getFeedAddress();

    // The Info a feed describes, or nullptr when the feed cannot be relied on:
    // - anything but a non-empty object (null, {}, [], a top-level array, a text ...);
    // - "version" missing or not an integer that fits an int: without it the reply tells
    //   nothing, and reading it as 0 would report "latest version" for a broken feed;
    // - "urls" present but not an object, or its platform member present but not a text;
    // - an installer address that is neither HTTPS nor loopback HTTP;
    // - a newer version without an installer address, which could not be offered;
    // - "sha256" present but not a text of 64 hex digits: a checksum that cannot be read must not
    //   turn into no check at all.
    // "changelog" and "released" of another type, or missing, read as empty texts.
    static std::unique_ptr<Info> readFeed(const nlohmann::json& feed);

    // Whether text is 64 hex digits, either case.
    static bool isSha256Text(const juce::String& text);
};
