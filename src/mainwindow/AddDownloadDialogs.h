#pragma once

#include "DownloadRequest.h"

// The add-download dialog as the link intake sees it: there is one, the main window keeps it, and
// the intake asks whether it is open and has it opened. Tests give a fake.
class AddDownloadDialogs
{
public:
    virtual ~AddDownloadDialogs() = default;

    // Whether the dialog is on screen, holding the user's input.
    virtual bool isOnScreen() const = 0;
    // The empty dialog; it looks at the clipboard itself. Replaces a dialog that is not on screen.
    virtual void openEmpty() = 0;
    // The dialog filled from a link. Replaces a dialog that is not on screen.
    virtual void openFor(const DownloadRequest::Link& link) = 0;
};
