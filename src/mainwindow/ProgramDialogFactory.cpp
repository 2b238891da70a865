#include "ProgramDialogFactory.h"

#include "AppSettings.h"
#include "QueueDialogComponent.h"

ProgramDialogFactory::ProgramDialogFactory(Manager& managerToUse, FileOpener& openerToUse, ClipboardText& clipboardToUse)
    : manager(managerToUse), opener(openerToUse), clipboard(clipboardToUse)
{
}

// The add-download dialog and the login prompt are not part of this build yet.

std::unique_ptr<DialogComponent> ProgramDialogFactory::createAddDownloadDialog()
{
    return nullptr;
}

std::unique_ptr<DialogComponent> ProgramDialogFactory::createAddDownloadDialog(const DownloadRequest::Link&)
{
    return nullptr;
}

std::unique_ptr<DialogComponent> ProgramDialogFactory::createSettingsDialog()
{
    return std::make_unique<AppSettings>(manager, opener);
}

std::unique_ptr<DialogComponent> ProgramDialogFactory::createLoginPrompt(const DownloadInfo&)
{
    return nullptr;
}

std::unique_ptr<DialogComponent> ProgramDialogFactory::createQueueManager()
{
    return std::make_unique<QueueDialogComponent>(manager);
}
