// The download dialogs in their windows: add-download (empty, and with a loopback link whose saved
// login was filled in), the properties of a seeded download and the login prompt of the seeded
// download the server refused with 401.
#include "ShotRegistry.h"

#include "AddDownloadComponent.h"
#include "AuthComponent.h"
#include "DownloadSettings.h"

#include "FakeClipboardText.h"
#include "Languages.h"

#include <optional>

namespace
{
void pump(int milliseconds)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil(milliseconds);
}

juce::String tr(const juce::String& key)
{
    return Languages::getInstance()->_get(key);
}

// Opens the dialog's window as its opener does and pictures the window with its title bar.
juce::Image windowShot(DialogComponent& dialog, const juce::String& title)
{
    auto* window = dialog.openDialogWindow(title);
    pump(300);
    auto image = window->createComponentSnapshot(window->getLocalBounds(), true, 1.0f);
    dialog.closeDialogWindow();
    pump(200); // lets the focus settle before the next shot opens its window
    return image;
}

std::optional<DownloadStatus> seededDownload(const juce::String& fileName)
{
    for (const auto& status : Manager::getInstance()->getDownloadsWithStatus())
        if (status.info.destination.endsWith("/" + fileName))
            return status;
    return std::nullopt;
}

juce::Image addDownloadWithLocalLink(int tabIndex)
{
    FakeClipboardText clipboard;
    AddDownloadComponent dialog(*Manager::getInstance(), clipboard);
    dialog.findValue(AddDownloadField::url)->setStringValue("http://127.0.0.1:8080/shared/olvex-setup.zip");
    pump(100); // the link's reaction: the saved login of 127.0.0.1 is filled in
    dialog.tabs.setCurrentTabIndex(tabIndex);
    return windowShot(dialog, tr("Header_AddDownload"));
}

const ShotRegistration addDownload { "add-download.png", [] {
    FakeClipboardText clipboard;
    AddDownloadComponent dialog(*Manager::getInstance(), clipboard);
    return windowShot(dialog, tr("Header_AddDownload"));
} };

const ShotRegistration addDownloadLocalLink { "add-download-local-link.png", [] { return addDownloadWithLocalLink(0); } };

const ShotRegistration addDownloadLocalLinkLogin { "add-download-local-link-login.png",
                                                   [] { return addDownloadWithLocalLink(1); } };

const ShotRegistration downloadProperties { "download-properties.png", [] {
    const auto status = seededDownload("debian-netinst.iso");
    if (!status)
        return juce::Image();
    DownloadSettings dialog(*status, *Manager::getInstance());
    return windowShot(dialog, tr("Menu_Properties"));
} };

const ShotRegistration loginPrompt { "login-prompt.png", [] {
    const auto status = seededDownload("q3-summary.pdf");
    if (!status)
        return juce::Image();
    AuthComponent dialog(status->info, *Manager::getInstance());
    return windowShot(dialog, tr("Header_AuthRequired"));
} };
}
