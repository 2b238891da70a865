#pragma once

#include "AddDownloadDialogs.h"
#include "DialogFactory.h"

#include <memory>

// The main window's one add-download dialog: made by the dialog factory, kept while open and
// replaced by the next one opened. Message thread only.
class AddDownloadDialogSlot : public AddDownloadDialogs
{
public:
    explicit AddDownloadDialogSlot(DialogFactory& factory);

    bool isOnScreen() const override;
    void openEmpty() override;
    void openFor(const DownloadRequest::Link& link) override;

    // Null before the first dialog was opened, or when the build has none.
    DialogComponent* get() const { return dialog.get(); }
    void close() { dialog.reset(); }

private:
    void keepAndOpen(std::unique_ptr<DialogComponent> made);

    DialogFactory& factory;
    std::unique_ptr<DialogComponent> dialog;

    JUCE_DECLARE_NON_COPYABLE(AddDownloadDialogSlot)
};
