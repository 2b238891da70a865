#include "BrowserLinkBatch.h"

#include <utility>

BrowserLinkBatch::BrowserLinkBatch(std::function<void(std::vector<Entry>&)> handOnTo)
    : handOn(std::move(handOnTo))
{
}

BrowserLinkBatch::~BrowserLinkBatch()
{
    stopTimer();
    for (auto& entry : waiting)
        if (entry.answer != nullptr)
            entry.answer->answer(false);
}

void BrowserLinkBatch::add(const DownloadRequest::Link& link, std::shared_ptr<BrowserAnswer> answer)
{
    const auto now = juce::Time::getMillisecondCounter();
    if (waiting.empty())
        firstArrival = now;
    waiting.push_back({ link, std::move(answer) });

    // Each link gives the next one a quiet time to join, up to the longest gather.
    const auto gathered = static_cast<int>(now - firstArrival);
    startTimer(juce::jlimit(1, quietMilliseconds, longestGatherMilliseconds - gathered));
}

void BrowserLinkBatch::timerCallback()
{
    stopTimer();
    auto entries = std::exchange(waiting, {});
    if (! entries.empty())
        handOn(entries);
}
