#pragma once

#include "Download.h"
#include "DownloadSaver.h"

#include <shared_mutex>

// Stands between the downloads and their owner: downloads save and report through the gate,
// which passes each call on until the owner detaches it. A download whose thread outlives its
// owner (one that did not stop within every bound, and is never killed) then reaches nothing.
class DownloadCallbackGate final : public DownloadSaver, public Download::Listener
{
public:
    DownloadCallbackGate(DownloadSaver& saver, Download::Listener& listener);

    void saveDownload(Download* download) override;
    void onDownloadComplete(Download* download) override;

    // Waits for calls under way, then passes nothing on any more.
    void detach();

private:
    std::shared_mutex lock;
    DownloadSaver* saver;
    Download::Listener* listener;
};
