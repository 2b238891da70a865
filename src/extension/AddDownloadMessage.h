#pragma once

#include "BrowserAnswer.h"
#include "KelMessage.h"

#include "DownloadRequest.h"

#include <memory>

// Carries one request of the browser extension to a window on the message thread. Every
// receiver gets a message of its own with its own copy of the request; all of them share the
// request's answer, which the first receiver to take it gives. A message that goes without its
// answer being taken (its receiver is gone, or ignores it) answers that the request was not taken.
class AddDownloadMessage : public KelMessage
{
public:
    explicit AddDownloadMessage(const DownloadRequest& requestToCarry, std::shared_ptr<BrowserAnswer> answerToCarry = {})
        : KelMessage(addDownload), request(requestToCarry), answer(std::move(answerToCarry))
    {
    }

    ~AddDownloadMessage() override
    {
        if (answer != nullptr)
            answer->answer(false);
    }

    const DownloadRequest& getRequest() const { return request; }

    // The receiver answers from now on; null when another receiver took it first, or there was none.
    std::shared_ptr<BrowserAnswer> takeAnswer() const { return std::move(answer); }

private:
    const DownloadRequest request;
    mutable std::shared_ptr<BrowserAnswer> answer;
};
