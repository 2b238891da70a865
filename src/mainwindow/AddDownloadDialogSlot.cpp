#include "AddDownloadDialogSlot.h"

AddDownloadDialogSlot::AddDownloadDialogSlot(DialogFactory& factoryToUse) : factory(factoryToUse)
{
}

bool AddDownloadDialogSlot::isOnScreen() const
{
    return DialogFactory::isOnScreen(dialog.get());
}

void AddDownloadDialogSlot::openEmpty()
{
    keepAndOpen(factory.createAddDownloadDialog());
}

void AddDownloadDialogSlot::openFor(const DownloadRequest::Link& link)
{
    keepAndOpen(factory.createAddDownloadDialog(link));
}

void AddDownloadDialogSlot::keepAndOpen(std::unique_ptr<DialogComponent> made)
{
    DialogFactory::keepAndOpen(std::move(made), dialog, "Header_AddDownload", "add-download dialog");
}
