#pragma once

#include "AddDownloadDialogs.h"
#include "AddDownloadMessage.h"
#include "BrowserAnswer.h"
#include "BrowserLinkBatch.h"
#include "Manager.h"
#include "Toasts.h"

#include <juce_events/juce_events.h>

#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

// Takes the links that reach the main window from outside and decides what becomes of them:
//  - a browser request (through the extension's listener) is stored at once with the user's
//    defaults, gathered with the links of the same turn and answered once stored, or shown in
//    the add-download dialog; a link that finds the dialog open waits until it is closed;
//  - a link copied to the clipboard is announced by a notice, whose click opens the dialog;
//  - dropped text and dropped link entries are stored with the defaults.
// The main window owns it, hands it what it receives, and gives it a turn on its tick for the
// links that wait. Message thread only.
class LinkIntake : public juce::MessageListener
{
public:
    // What the intake works with; the main window passes its own, tests pass fakes.
    struct Services
    {
        Manager& manager;
        Toasts& toasts;
        AddDownloadDialogs& addDialogs;
        std::function<void()> showMainWindow; // what a click on a notice about an added download does
        // A link now waits for the open dialog to close: the owner's tick must run until it opens.
        std::function<void()> linkWaits = [] {};
    };

    explicit LinkIntake(Services services);

    // A browser request posted by the listener.
    void handleMessage(const juce::Message& message) override;

    // A browser request with one link; answer (when given) tells the browser whether the link was taken.
    void takeBrowserRequest(const DownloadRequest& request, AddDownloadMessage::Handling handling,
                            std::shared_ptr<BrowserAnswer> answer = {});
    // Opens the dialog for the next waiting link once the dialog in front of it is closed.
    void openNextWaitingLink();
    int getNumWaitingLinks() const { return (int) waitingLinks.size(); }

    // The clipboard's text when the watch starts: copied before, so never announced.
    void keepClipboardBaseline(const juce::String& text);
    // Text copied since: a link not announced before is announced, while the watch is on.
    void takeCopiedText(const juce::String& text);

    // Whether a file drop holds any link; a drop of local files only is refused.
    static bool hasLinksAmongDroppedEntries(const juce::StringArray& entries);
    void addDroppedText(const juce::String& text);
    // The entries as the framework decoded them, and the drag's own text of them: empty when it
    // could not be read (the entries are taken then), none when it was refused (nothing is added).
    void addDroppedEntries(const juce::StringArray& entries, const std::optional<juce::String>& offeredText);

private:
    void addWithDefaults(std::vector<BrowserLinkBatch::Entry>& entries);
    void addDroppedLinks(const juce::StringArray& links);
    void showToast(const char* titleKey, const juce::String& message, std::function<void(LinkIntake&)> onClick);
    void showMainWindow();

    Services services;
    juce::String lastClipboardText; // the last link announced, or the text at start-up
    std::deque<DownloadRequest::Link> waitingLinks;
    BrowserLinkBatch browserLinks { [this](std::vector<BrowserLinkBatch::Entry>& entries) { addWithDefaults(entries); } };

    JUCE_DECLARE_WEAK_REFERENCEABLE(LinkIntake)
    JUCE_DECLARE_NON_COPYABLE(LinkIntake)
};
