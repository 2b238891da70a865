#include "BrowserLinkBatch.h"

#include <utility>

BrowserLinkBatch::BrowserLinkBatch(std::function<void(std::vector<Entry>&)> handOnTo)
    : handOn(std::move(handOnTo))
{
}

BrowserLinkBatch::~BrowserLinkBatch()
{
    cancelPendingUpdate();
    for (auto& entry : waiting)
        if (entry.answer != nullptr)
            entry.answer->answer(false);
}

void BrowserLinkBatch::add(const DownloadRequest::Link& link, std::shared_ptr<BrowserAnswer> answer)
{
    waiting.push_back({ link, std::move(answer) });
    triggerAsyncUpdate();
}

void BrowserLinkBatch::handleAsyncUpdate()
{
    auto entries = std::exchange(waiting, {});
    if (! entries.empty())
        handOn(entries);
}
