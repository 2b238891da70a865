#pragma once

#include "DialogComponent.h"
#include "DownloadInfo.h"
#include "DownloadRequest.h"

#include <memory>

// Makes the dialogs the main window opens. The main window owns, replaces and opens what it gets;
// a null result means the dialog is not part of this build, and the command only logs. The
// program uses ProgramDialogFactory; tests give their own.
class DialogFactory
{
public:
    virtual ~DialogFactory() = default;

    // The add-download dialog, empty (it looks at the clipboard itself) or filled from a link.
    virtual std::unique_ptr<DialogComponent> createAddDownloadDialog() = 0;
    virtual std::unique_ptr<DialogComponent> createAddDownloadDialog(const DownloadRequest::Link& link) = 0;
    virtual std::unique_ptr<DialogComponent> createSettingsDialog() = 0;
    // The login prompt for a download that failed with HTTP 401; it works on its own copy.
    virtual std::unique_ptr<DialogComponent> createLoginPrompt(const DownloadInfo& download) = 0;
    virtual std::unique_ptr<DialogComponent> createQueueManager() = 0;

    // What every command does with a made dialog: the owner keeps it and it opens under the
    // translated title. A null one is logged, naming `what`, and false returned.
    static bool keepAndOpen(std::unique_ptr<DialogComponent> dialog, std::unique_ptr<DialogComponent>& owner,
                            const char* titleKey, const char* what);
    // Whether a kept dialog is open on screen (and so holds the user's input).
    static bool isOnScreen(const DialogComponent* dialog);
};
