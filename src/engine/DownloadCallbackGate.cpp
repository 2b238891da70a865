#include "DownloadCallbackGate.h"

#include <mutex>

DownloadCallbackGate::DownloadCallbackGate(DownloadSaver& ownerSaver, Download::Listener& ownerListener)
    : saver(&ownerSaver), listener(&ownerListener)
{
}

void DownloadCallbackGate::saveDownload(Download* download)
{
    const std::shared_lock<std::shared_mutex> guard(lock);
    if (saver != nullptr)
        saver->saveDownload(download);
}

void DownloadCallbackGate::onDownloadComplete(Download* download)
{
    const std::shared_lock<std::shared_mutex> guard(lock);
    if (listener != nullptr)
        listener->onDownloadComplete(download);
}

void DownloadCallbackGate::detach()
{
    const std::unique_lock<std::shared_mutex> guard(lock);
    saver = nullptr;
    listener = nullptr;
}
