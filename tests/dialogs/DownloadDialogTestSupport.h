#pragma once

// The engine's fixture: a started Manager over a fresh database in a temporary home folder, with
// the local test server and short timings.
#include "../engine/ManagerTestSupport.h"

#include "BaseSettingsComponent.h"
#include "EmbeddedLanguagePacks.h"
#include "ErrorNotice.h"
#include "Languages.h"
#include "FakeClipboardText.h"

#include <juce_gui_basics/juce_gui_basics.h>

// Builds the download dialogs against the engine fixture's manager, with a clipboard and an error
// notice the test reads.
class DownloadDialogFixture : public ManagerFixture
{
protected:
    void SetUp() override
    {
        ManagerFixture::SetUp();
        const auto english = EmbeddedLanguagePacks::inRegistrationOrder().front();
        Languages::getInstance()->addLanguage(english.data, english.size, true);
        start();
        ErrorNotice::setPresenter([this](const juce::String& message) { errors.add(message); });
    }

    void TearDown() override
    {
        ErrorNotice::setPresenter({});
        ManagerFixture::TearDown();
        Languages::deleteInstance();
    }

    static juce::String tr(const juce::String& key) { return Languages::getInstance()->_get(key); }

    // Delivers the asynchronous reports of the fields.
    static void pump(int milliseconds = 30) { juce::MessageManager::getInstance()->runDispatchLoopUntil(milliseconds); }

    // Buttons and Return act only while the form shows: open its window under the test display.
    static void open(BaseSettingsComponent& dialog)
    {
        dialog.openDialogWindow("test");
        pump();
    }

    static BaseFormValue& field(BaseSettingsComponent& dialog, int fieldId)
    {
        auto* found = dialog.findValue(fieldId);
        if (found == nullptr)
            throw std::logic_error("no field " + std::to_string(fieldId));
        return *found;
    }

    static juce::Button& button(BaseSettingsComponent& dialog, int buttonId)
    {
        auto* found = dialog.findDialogButton(buttonId);
        if (found == nullptr)
            throw std::logic_error("no button " + std::to_string(buttonId));
        return *found;
    }

    // A click on a dialog button, as the user makes it.
    static void click(BaseSettingsComponent& dialog, int buttonId)
    {
        button(dialog, buttonId).triggerClick();
        pump();
    }

    // A click on a check box as the user makes it: the box changes, then reports synchronously.
    static void tick(BaseSettingsComponent& dialog, int fieldId, bool ticked)
    {
        auto& box = field(dialog, fieldId);
        if (box.getBoolValue() == ticked)
            return;
        box.setBoolValue(ticked);
        dialog.onFieldValueChanged(fieldId);
    }

    // Text typed into a text field: its report arrives from the message loop.
    static void type(BaseSettingsComponent& dialog, int fieldId, const juce::String& text)
    {
        field(dialog, fieldId).setStringValue(text);
        pump();
    }

    static bool isFieldEnabled(BaseSettingsComponent& dialog, int fieldId)
    {
        return field(dialog, fieldId).getAlpha() > 0.9f;
    }

    std::map<juce::String, DownloadStatus> byUrl()
    {
        std::map<juce::String, DownloadStatus> result;
        for (const auto& status : manager->getDownloadsWithStatus())
            result.emplace(status.info.source, status);
        return result;
    }

    // No line of the log holds any of these texts.
    ::testing::AssertionResult logHoldsNone(const juce::StringArray& secrets) const
    {
        if (logLines().isEmpty())
            return ::testing::AssertionFailure() << "nothing was logged at all";
        for (const auto& line : logLines())
            for (const auto& secret : secrets)
                if (line.contains(secret))
                    return ::testing::AssertionFailure() << "logged: " << line;
        return ::testing::AssertionSuccess();
    }

    // Makes the database refuse to write the setting from now on.
    static void refuseSetting(const juce::String& key)
    {
        execute("CREATE TRIGGER refuse_" + key.toStdString() + " BEFORE INSERT ON settings WHEN NEW.key = '"
                + key.toStdString() + "' BEGIN SELECT RAISE(ABORT, 'refused by test'); END;");
    }

    FakeClipboardText clipboard;
    juce::StringArray errors;
};
