#pragma once

#include "DownloadStatus.h"
#include "Updater.h"

// An observer of the manager (Manager::Listener). Every call arrives on the message thread.
class ManagerListener
{
public:
    virtual void onQueuesUpdated() {}
    virtual void onCategoriesUpdated() {}
    // A download's thread has ended (finished, failed or stopped).
    virtual void onDownloadComplete(DownloadStatus /*status*/) {}
    // The info is valid during the call only.
    virtual void onNewVersionAvailable(Updater::Info* /*info*/, bool /*manual*/) {}

protected:
    ~ManagerListener() = default;
};
