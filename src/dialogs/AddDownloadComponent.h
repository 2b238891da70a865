#pragma once

#include "BaseSettingsComponent.h"
#include "TextSpan.h"

#include "ClipboardText.h"
#include "DownloadRequest.h"
#include "Headers.h"
#include "Manager.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <optional>

// Field ids of the add-download dialog.
struct AddDownloadField
{
    enum Id
    {
        url = 0,
        multipleUrls = 1,
        multipleLink = 2,
        saveTo = 3,
        queue = 4,
        username = 5,
        password = 6,
        useAuth = 7,
        rememberPath = 8,
        referer = 9,
        schedule = 10,
        saveDetails = 11
    };
};

// Button ids of the add-download dialog.
struct AddDownloadButton
{
    enum Id
    {
        add = 0,
        cancel = 1
    };
};

// Where the user hands kel one link or a list of links: target folder and queue, an optional
// login and referrer, and a schedule. Add builds one download per link, named after the link and
// made unique in the chosen folder, and hands them to the manager.
//
// Logins and browser headers belong to a host: a login filled in from the saved logins and the
// headers a browser sent with its link reach only downloads from that same host, so switching the
// link (or adding a list) never hands one site's credentials or cookies to another.
class AddDownloadComponent : public BaseSettingsComponent
{
public:
    explicit AddDownloadComponent(Manager& manager = *Manager::getInstance(),
                                  ClipboardText& clipboard = ClipboardText::system());

    static constexpr int singleModeWidth = 500;
    static constexpr int singleModeHeight = 345;
    static constexpr int multipleModeHeight = 450;

    // A link the browser extension handed over: its URL goes into the URL field, a referrer into
    // the referrer field, and its request headers are kept for downloads from the link's host.
    void setRequestLink(const DownloadRequest::Link& link);

    // The links to add: the URL text (the list in multiple mode) trimmed and split into lines. A
    // CR LF pair is one line break; an empty line between links stays as an empty entry.
    juce::StringArray getUrlsToAdd();

    // True when there is at least one link and every entry is a web link, one to a line.
    bool isDownloadUrlValid();

    // True when another link starts inside the entry right after a letter or digit, as happens
    // when two links are pasted one onto the other ("http://h/a.binhttp://h/b.bin"). A link that
    // carries a link after "/", "=" or the like ("https://web.archive.org/web/2020/http://h/")
    // is one link.
    static bool holdsTwoLinks(const juce::String& entry);

    // Puts the default download folder into the folder field.
    void setDownloadLocation();

    bool isInMultipleMode() const { return multipleMode; }
    const Headers& getRequestHeaders() const { return requestHeaders; }

    // Whether the hint under the form says that an entry is not a web link.
    bool isInvalidUrlHintShown() const;
    juce::String getInvalidUrlHint() const { return invalidUrlHint.text; }

    // The text split as getUrlsToAdd splits it.
    static juce::StringArray splitLinks(const juce::String& text);

    bool isAlwaysOnTop() override { return true; }
    void onDialogButtonClicked(int buttonId) override;
    void onFieldValueChanged(int fieldId) override;
    void onFieldClicked(int fieldId) override;
    void resized() override;

protected:
    void giveInitialFocus() override;

private:
    // A login filled in from the saved login of host; it stays that host's as long as the user
    // leaves the two texts as they were filled in.
    struct FilledLogin
    {
        juce::String host;
        juce::String username;
        juce::String password;
    };

    void addFields();
    void applyPresets();
    void presetClipboardLink(const juce::String& text);
    void addButtons();

    void onUrlChanged();
    void applySavedLoginFor(const juce::String& urlText);
    bool isFilledLoginUntouched() const;
    // Ticks or clears "use a login", puts these texts in its fields and enables them with it.
    void showLogin(bool use, const juce::String& username, const juce::String& password);
    void updateAddButton();
    void switchToMultipleMode();

    void addDownloads();
    void rememberFolder(const juce::String& folderText);
    int chosenQueueId();


    Manager& manager;
    ClipboardText& clipboard;

    Headers requestHeaders;
    juce::String requestHeadersHost; // the host of the link the headers came with
    std::optional<FilledLogin> filledLogin;
    std::optional<juce::String> lookedUpHost; // the host whose saved login was last looked up
    bool multipleMode = false;
    bool hasAdded = false; // Add works once per dialog

    TextSpan invalidUrlHint;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(AddDownloadComponent)
};
