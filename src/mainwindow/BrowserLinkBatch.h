#pragma once

#include "BrowserAnswer.h"
#include "DownloadRequest.h"

#include <juce_events/juce_events.h>

#include <functional>
#include <memory>
#include <vector>

// Collects the browser links that arrive close together and hands them on at once, so a burst of
// requests costs one batch add instead of one add per link. The browser sends a burst's requests
// at the same moment, but they reach the window one by one (each through the listener's turn on
// the message thread): the batch is handed on once no link came for a short quiet time, and at
// the latest a little after its first link. Each link's browser answer travels with it; links
// never handed on (the batch goes first) are answered as not taken. Message thread only.
class BrowserLinkBatch : private juce::Timer
{
public:
    struct Entry
    {
        DownloadRequest::Link link;
        std::shared_ptr<BrowserAnswer> answer; // null: nobody waits for one
    };

    static constexpr int quietMilliseconds = 40;
    static constexpr int longestGatherMilliseconds = 250;

    // Receives every collected link, in arrival order, and answers each.
    explicit BrowserLinkBatch(std::function<void(std::vector<Entry>&)> handOn);
    ~BrowserLinkBatch() override;

    void add(const DownloadRequest::Link& link, std::shared_ptr<BrowserAnswer> answer);

private:
    void timerCallback() override;

    std::function<void(std::vector<Entry>&)> handOn;
    std::vector<Entry> waiting;
    juce::uint32 firstArrival = 0;
};
