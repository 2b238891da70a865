#pragma once

#include "ClipboardText.h"
#include "DialogFactory.h"
#include "FileOpener.h"
#include "Manager.h"

// The dialogs of the program, each made over the manager, file opener and clipboard the main
// window works with and sized by its own constructor.
class ProgramDialogFactory : public DialogFactory
{
public:
    ProgramDialogFactory(Manager& manager, FileOpener& opener, ClipboardText& clipboard);

    std::unique_ptr<DialogComponent> createAddDownloadDialog() override;
    std::unique_ptr<DialogComponent> createAddDownloadDialog(const DownloadRequest::Link& link) override;
    std::unique_ptr<DialogComponent> createSettingsDialog() override;
    std::unique_ptr<DialogComponent> createLoginPrompt(const DownloadInfo& download) override;
    std::unique_ptr<DialogComponent> createQueueManager() override;

private:
    Manager& manager;
    FileOpener& opener;
    ClipboardText& clipboard;

    JUCE_DECLARE_NON_COPYABLE(ProgramDialogFactory)
};
