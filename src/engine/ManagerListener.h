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
    // The change count has grown (see Manager::getChangeCount): one call for a burst of changes,
    // so a view can sleep until there is something new to read.
    virtual void onListChanged() {}
    // The info is valid during the call only.
    virtual void onNewVersionAvailable(Updater::Info* /*info*/, bool /*manual*/) {}

protected:
    ~ManagerListener() = default;
};
