#pragma once

#include "AppSettingsFields.h"
#include "BaseSettingsComponent.h"
#include "ExtensionDetails.h"
#include "FileOpener.h"
#include "TypingPauseStore.h"

#include "Manager.h"

#include <memory>

class TextFormValue;

namespace AppSettingsButton
{
enum : int
{
    ok = 1,
    browserSetup = 4
};
}

// The program's settings on four tabs, built from the table of AppSettingsFields. Every change is
// stored as the user makes it (a text when the user pauses in typing or leaves the field); there
// is no Apply, and OK only closes. Only the user's edits store: opening and closing the dialog
// writes nothing. Readers of the settings take the stored values at their next use.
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
    using Field = AppSettingsFields::Field;

    void addFields(Manager& manager);
    static std::unique_ptr<BaseFormValue> makeFormValue(const Field& field, Manager& manager);
    void loadFields();
    // Shows the field's stored setting, or a read-only field's text. A choice reports nothing; a
    // text reports later, like an edit, and is then found to be what is stored.
    void showStored(const Field& field);
    // Enables or disables the fields that the check box enables.
    void enableFieldsOf(int checkboxId, bool enabled);
    void listenToTextEditors(bool listen);
    // The text field the user types the field's value into, or null for a field of another kind.
    TextFormValue* typedFieldOf(const Field& field) const;

    // The text that field shows for its stored setting (decrypted where it is stored encrypted).
    static juce::String storedTextOf(const Field& field);
    int chosenProxyType() const;

    void storeText(int fieldId, bool leaving);
    void storeProxyPort(const juce::String& text, bool leaving);
    void storeChoice(const Field& field);
    void applyTypeRule();
    // Shows the port in the port field and stores it.
    void putProxyPort(int port);
    // A refusal: shown only when the user has left the field, never while typing.
    void refuse(const Field& field, bool leaving);
    // Whether a field shows a text that its rules refuse to store.
    bool showsRefusedText() const;

    void openExtensionDetails();

    void textEditorFocusLost(juce::TextEditor& editor) override;
    void textEditorReturnKeyPressed(juce::TextEditor& editor) override;
    int fieldIdOfEditor(const juce::TextEditor& editor) const;

    FileOpener& opener;
    TypingPauseStore typing;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(AppSettings)
};
