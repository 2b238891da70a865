#include "LinkIntake.h"

#include "DisplayText.h"
#include "Filenames.h"
#include "Languages.h"
#include "LinkDownloads.h"
#include "Settings.h"

namespace
{
void log(const juce::String& text)
{
    juce::Logger::writeToLog(text);
}
}

LinkIntake::LinkIntake(Services servicesToUse) : services(std::move(servicesToUse))
{
}

//==================================================================================================
// Browser requests

void LinkIntake::handleMessage(const juce::Message& message)
{
    const auto* kelMessage = dynamic_cast<const KelMessage*>(&message);
    if (kelMessage == nullptr || kelMessage->getType() != KelMessage::addDownload)
        return;
    if (const auto* addMessage = dynamic_cast<const AddDownloadMessage*>(kelMessage))
    {
        // The message is this receiver's own while it is handled; taking the answer is its one change.
        auto& ownMessage = const_cast<AddDownloadMessage&>(*addMessage);
        takeBrowserRequest(addMessage->getRequest(), addMessage->getHandling(), ownMessage.takeAnswer());
    }
}

void LinkIntake::takeBrowserRequest(const DownloadRequest& request, AddDownloadMessage::Handling handling,
                                    std::shared_ptr<BrowserAnswer> answer)
{
    if (answer != nullptr && ! answer->claim())
    {
        log("A browser link arrived after the browser was told to keep it; it is left to the browser");
        return;
    }
    const auto tellBrowser = [&answer](bool taken) {
        if (answer != nullptr)
            answer->answer(taken);
    };

    if (request.links.size() > 1)
    {
        log("A browser request with " + juce::String(request.links.size()) + " links was not acted upon");
        tellBrowser(false);
        return;
    }
    if (request.links.isEmpty())
    {
        log("A browser request without a link was ignored");
        tellBrowser(false);
        return;
    }

    const auto& link = request.links.getReference(0);
    if (handling == AddDownloadMessage::Handling::addWithDefaults)
    {
        // Answered once stored, together with the links that came in the same turn.
        browserLinks.add(link, std::move(answer));
        return;
    }
    // From here on the link is on screen, or waits for the dialog in front of it.
    tellBrowser(true);

    if (services.addDialogs.isOnScreen())
    {
        // The open dialog holds the user's input; this link opens once it is closed.
        waitingLinks.push_back(link);
        services.linkWaits();
        log("A browser link waits until the open add-download dialog is closed");
        return;
    }
    services.addDialogs.openFor(link);
}

void LinkIntake::openNextWaitingLink()
{
    if (waitingLinks.empty() || services.addDialogs.isOnScreen())
        return;
    const auto link = waitingLinks.front();
    waitingLinks.pop_front();
    services.addDialogs.openFor(link);
}

void LinkIntake::addWithDefaults(std::vector<BrowserLinkBatch::Entry>& entries)
{
    juce::Array<DownloadInfo> infos;
    for (const auto& entry : entries)
        infos.add(LinkDownloads::fromBrowserLink(entry.link));
    // Links that could not be stored are not kept either: the browser is told so and downloads
    // them itself, so no file is fetched twice.
    const bool stored = services.manager.addDownloads(infos, Manager::IfNotStored::drop);
    for (auto& entry : entries)
        if (entry.answer != nullptr)
            entry.answer->answer(stored);
    if (! stored)
        return;

    for (const auto& info : infos)
        showToast("Download_Added", DisplayText::forFileName(juce::File(info.destination).getFileName()),
                  [](LinkIntake& intake) { intake.showMainWindow(); });
}

//==================================================================================================
// The clipboard

void LinkIntake::keepClipboardBaseline(const juce::String& text)
{
    lastClipboardText = text;
}

void LinkIntake::takeCopiedText(const juce::String& text)
{
    if (text == lastClipboardText || ! Filenames::isProbablyAWebsiteURL(text))
        return;
    if (Settings::getInt("monitor_clipboard_for_links") == 0)
        return;

    lastClipboardText = text;
    // The dialog reads the link from the clipboard itself.
    showToast("Alerts_NewDownload", Languages::getInstance()->_get("Alerts_UrlDetected"),
              [](LinkIntake& intake) { intake.services.addDialogs.openEmpty(); });
}

//==================================================================================================
// Drops

bool LinkIntake::hasLinksAmongDroppedEntries(const juce::StringArray& entries)
{
    return ! LinkDownloads::linksInDroppedEntries(entries).isEmpty();
}

void LinkIntake::addDroppedText(const juce::String& text)
{
    int skipped = 0;
    const auto links = LinkDownloads::linksInDroppedText(text, skipped);
    if (skipped > 0)
        log("Dropped text: " + juce::String(skipped) + " line(s) that are no link were skipped");
    addDroppedLinks(links);
}

void LinkIntake::addDroppedEntries(const juce::StringArray& entries, const std::optional<juce::String>& offeredText)
{
    // A browser's link list arrives in the entries with every %xx decoded, which would fetch
    // another address; the drag's own text keeps each link as the browser offered it.
    if (! offeredText.has_value())
        return;
    if (offeredText->isNotEmpty())
        addDroppedLinks(LinkDownloads::linksInOfferedList(*offeredText));
    else
        addDroppedLinks(LinkDownloads::linksInDroppedEntries(entries));
}

void LinkIntake::addDroppedLinks(const juce::StringArray& links)
{
    if (links.isEmpty())
        return;
    juce::Array<DownloadInfo> infos;
    for (const auto& link : links)
        infos.add(LinkDownloads::fromDroppedLink(link));
    services.manager.addDownloads(infos);
}

//==================================================================================================
// Notices

void LinkIntake::showToast(const char* titleKey, const juce::String& message, std::function<void(LinkIntake&)> onClick)
{
    // A notice may be clicked after the main window, and this intake with it, went.
    juce::WeakReference<LinkIntake> self(this);
    services.toasts.show(Languages::getInstance()->_get(titleKey), message, Toasts::Icon::success, [self, onClick] {
        if (auto* intake = self.get())
            onClick(*intake);
    });
}

void LinkIntake::showMainWindow()
{
    if (services.showMainWindow)
        services.showMainWindow();
}
