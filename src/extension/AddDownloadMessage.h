#pragma once

#include "KelMessage.h"

#include "DownloadRequest.h"

// Carries one request of the browser extension to a window on the message thread. Every
// receiver gets a message of its own with its own copy of the request.
class AddDownloadMessage : public KelMessage
{
public:
    explicit AddDownloadMessage(const DownloadRequest& requestToCarry)
        : KelMessage(addDownload), request(requestToCarry)
    {
    }

    const DownloadRequest& getRequest() const { return request; }

private:
    const DownloadRequest request;
};
