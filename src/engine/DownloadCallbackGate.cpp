#include "DownloadCallbackGate.h"

#include <chrono>
#include <thread>

DownloadCallbackGate::DownloadCallbackGate(DownloadSaver& ownerSaver, Download::Listener& ownerListener)
    : saver(ownerSaver), listener(ownerListener)
{
}

bool DownloadCallbackGate::enter()
{
    // Counted before the check: detach clears the flag before it waits for the count, so either
    // detach sees this call or this call sees the cleared flag.
    ++callsUnderWay;
    if (attached)
        return true;
    --callsUnderWay;
    return false;
}

void DownloadCallbackGate::leave()
{
    --callsUnderWay;
}

void DownloadCallbackGate::saveDownload(Download* download)
{
    if (!enter())
        return;
    const CallUnderWay call(*this);
    saver.saveDownload(download);
}

void DownloadCallbackGate::onDownloadComplete(Download* download)
{
    if (!enter())
        return;
    const CallUnderWay call(*this);
    listener.onDownloadComplete(download);
}

void DownloadCallbackGate::detach()
{
    attached = false;
    while (callsUnderWay > 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}
