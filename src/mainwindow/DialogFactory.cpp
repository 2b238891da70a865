#include "DialogFactory.h"

// The dialogs themselves live in the dialogs library; until it provides them, none is made.

std::unique_ptr<DialogComponent> DialogFactory::createAddDownloadDialog()
{
    return nullptr;
}

std::unique_ptr<DialogComponent> DialogFactory::createAddDownloadDialog(const DownloadRequest::Link&)
{
    return nullptr;
}

std::unique_ptr<DialogComponent> DialogFactory::createSettingsDialog()
{
    return nullptr;
}

std::unique_ptr<DialogComponent> DialogFactory::createLoginPrompt(const DownloadInfo&)
{
    return nullptr;
}

std::unique_ptr<DialogComponent> DialogFactory::createQueueManager()
{
    return nullptr;
}
