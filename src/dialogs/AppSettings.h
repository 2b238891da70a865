#pragma once

#include "BaseSettingsComponent.h"
#include "ExtensionDetails.h"
#include "FileOpener.h"
#include "TypingPauseStore.h"

#include "Manager.h"

#include <memory>

namespace AppSettingsField
{
enum : int
{
    maxDownloadRate = 0,
    maxConcurrentDownloads = 1,
    maxConnectionsPerDownload = 2,
    downloadLocation = 3,
    defaultQueue = 4,
    proxyEnabled = 5,
    proxyType = 6,
    proxyAddress = 7,
    proxyPort = 8,
    proxyUsername = 9,
    proxyPassword = 10,
    hideMainWindowOnStartup = 12,
    version = 16,
    buildDate = 17,
    monitorClipboardForLinks = 18,
    autoClearFinishedDownloads = 19,
    showAlertWhenDownloadFinishes = 20,
    interceptMode = 21,
    interceptKey = 22
};
}

namespace AppSettingsButton
{
enum : int
{
    ok = 1,
    browserSetup = 4
};
}

// The program's settings on four tabs. Every change is stored as the user makes it (a text when
// the user pauses in typing or leaves the field); there is no Apply, and OK only closes. Only the
// user's edits store: opening and closing the dialog writes nothing. Readers of the settings take
// the stored values at their next use.
class AppSettings : public BaseSettingsComponent, private juce::TextEditor::Listener
{
public:
    explicit AppSettings(Manager& manager = *Manager::getInstance(), FileOpener& opener = FileOpener::system(),
                         int typingPauseMilliseconds = TypingPauseStore::defaultPauseMilliseconds);
    ~AppSettings() override;

    void onDialogButtonClicked(int buttonId) override;
    void onFieldValueChanged(int fieldId) override;

    // Enables or disables the proxy's type, address, port, user name and password fields.
    void setProxyEnabled(bool enabled);

    std::unique_ptr<ExtensionDetails> extensionDetails;

    static constexpr int dialogWidth = 400;
    static constexpr int dialogHeight = 420;

private:
    void addFields(Manager& manager);
    void loadFields();
    // Show the stored setting without reporting a change.
    void selectStored(int fieldId);
    void tickStored(int fieldId);
    // Shows a text; the field reports it later, like an edit.
    void showText(int fieldId, const juce::String& text);
    void listenToTextEditors(bool listen);

    // The text that field shows for its stored setting (decrypted for the proxy login).
    static juce::String storedTextOf(int fieldId);
    static bool isTextField(int fieldId);

    void storeText(int fieldId, bool leaving);
    void storeDownloadLocation(const juce::String& text, bool leaving);
    void storeProxyAddress(const juce::String& text, bool leaving);
    void storeProxyPort(const juce::String& text, bool leaving);
    void storeChoice(int fieldId);
    void applyTypeRule();
    // Shows the port in field 8 and stores it.
    void putProxyPort(int port);
    // A refusal: shown only when the user has left the field, never while typing.
    void refuse(const juce::String& message, bool leaving);
    // Whether a field shows a text that its rules refuse to store.
    bool showsRefusedText();

    void openExtensionDetails();

    void textEditorFocusLost(juce::TextEditor& editor) override;
    void textEditorReturnKeyPressed(juce::TextEditor& editor) override;
    int fieldIdOfEditor(const juce::TextEditor& editor);

    FileOpener& opener;
    TypingPauseStore typing;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(AppSettings)
};
