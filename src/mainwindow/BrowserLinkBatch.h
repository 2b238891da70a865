#pragma once

#include "BrowserAnswer.h"
#include "DownloadRequest.h"

#include <juce_events/juce_events.h>

#include <functional>
#include <memory>
#include <vector>

// Collects the browser links that arrive within one turn of the message loop and hands them
// on together once the messages already waiting have been delivered, so a burst of requests
// costs one batch add instead of one add per link. Each link's browser answer travels with it;
// links never handed on (the batch goes first) are answered as not taken. Message thread only.
class BrowserLinkBatch : private juce::AsyncUpdater
{
public:
    struct Entry
    {
        DownloadRequest::Link link;
        std::shared_ptr<BrowserAnswer> answer; // null: nobody waits for one
    };

    // Receives every collected link, in arrival order, and answers each.
    explicit BrowserLinkBatch(std::function<void(std::vector<Entry>&)> handOn);
    ~BrowserLinkBatch() override;

    void add(const DownloadRequest::Link& link, std::shared_ptr<BrowserAnswer> answer);

private:
    void handleAsyncUpdate() override;

    std::function<void(std::vector<Entry>&)> handOn;
    std::vector<Entry> waiting;
};
