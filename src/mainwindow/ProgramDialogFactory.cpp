#include "ProgramDialogFactory.h"

#include "AddDownloadComponent.h"
#include "AppSettings.h"
#include "AuthComponent.h"
#include "QueueDialogComponent.h"

ProgramDialogFactory::ProgramDialogFactory(Manager& managerToUse, FileOpener& openerToUse, ClipboardText& clipboardToUse)
    : manager(managerToUse), opener(openerToUse), clipboard(clipboardToUse)
{
}

std::unique_ptr<DialogComponent> ProgramDialogFactory::createAddDownloadDialog()
{
    return std::make_unique<AddDownloadComponent>(manager, clipboard);
}

std::unique_ptr<DialogComponent> ProgramDialogFactory::createAddDownloadDialog(const DownloadRequest::Link& link)
{
    auto dialog = std::make_unique<AddDownloadComponent>(manager, clipboard);
    dialog->setRequestLink(link);
    return dialog;
}

std::unique_ptr<DialogComponent> ProgramDialogFactory::createSettingsDialog()
{
    return std::make_unique<AppSettings>(manager, opener);
}

std::unique_ptr<DialogComponent> ProgramDialogFactory::createLoginPrompt(const DownloadInfo& download)
{
    return std::make_unique<AuthComponent>(download, manager);
}

std::unique_ptr<DialogComponent> ProgramDialogFactory::createQueueManager()
{
    return std::make_unique<QueueDialogComponent>(manager);
}
