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
    // What the window does with the link. The listener decides it once per request, so its reply
    // to the browser and the window's handling never follow different settings.
    enum class Handling
    {
        addWithDefaults, // stored at once, as the user's defaults say; the answer waits for the store
        openDialog       // shown in the add-download dialog
    };

    AddDownloadMessage(const DownloadRequest& requestToCarry, Handling handlingToUse,
                       std::shared_ptr<BrowserAnswer> answerToCarry = {})
        : KelMessage(addDownload), request(requestToCarry), handling(handlingToUse), answer(std::move(answerToCarry))
    {
    }

    ~AddDownloadMessage() override
    {
        if (answer != nullptr)
            answer->answer(false);
    }

    const DownloadRequest& getRequest() const { return request; }
    Handling getHandling() const { return handling; }

    // The receiver answers from now on; null when another receiver took it first, or there was none.
    // The framework hands a message to its receiver as const, though it belongs to that receiver
    // while it is handled: a receiver that takes the answer casts the const away for this.
    std::shared_ptr<BrowserAnswer> takeAnswer() { return std::move(answer); }

private:
    const DownloadRequest request;
    const Handling handling;
    std::shared_ptr<BrowserAnswer> answer;
};
