#pragma once

#include "Headers.h"

#include <juce_core/juce_core.h>

// A request to add downloads, as the browser extension sends it: one link per wanted file.
class DownloadRequest
{
public:
    class Link
    {
    public:
        Link() = default;
        Link(const Link& other);
        Link& operator=(const Link& other);

        juce::String url;
        juce::String filename;
        juce::String referer;
        Headers headers;
    };

    juce::Array<Link> links;
    juce::String command { "add" };
};
