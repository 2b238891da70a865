#pragma once

// The engine's fixture: a Manager over a fresh database in a temporary home folder, with the local
// test server and short timings, started by start().
#include "../engine/ManagerTestSupport.h"
#include "../storage/RawRows.h"

#include "EmbeddedLanguagePacks.h"
#include "ErrorNotice.h"
#include "Languages.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdlib>
#include <string>
#include <vector>

// The queue, schedule and settings dialogs over the engine fixture, in English. Errors the dialogs
// show are collected instead of opening alerts.
class QueueSettingsDialogsFixture : public ManagerFixture
{
protected:
    static constexpr int typingPause = 200; // milliseconds: long enough for a typed word under the sanitizers

    void SetUp() override
    {
        ManagerFixture::SetUp();
        EmbeddedLanguagePacks::registerAll();
        ErrorNotice::setPresenter([this](const juce::String& message) {
            shownErrors.add(message);
            ErrorNotice::alertClosed();
        });
    }

    void TearDown() override
    {
        ErrorNotice::setPresenter({});
        ManagerFixture::TearDown();
        Languages::deleteInstance();
    }

    // Windows need the display that scripts/test starts.
    static bool hasDisplay()
    {
        const auto* display = std::getenv("DISPLAY");
        return display != nullptr && *display != 0;
    }

    // Runs the message loop, so that posted field reports and typing pauses arrive.
    static void pump(int milliseconds = 3 * typingPause)
    {
        juce::MessageManager::getInstance()->runDispatchLoopUntil(milliseconds);
    }

    // Types text key by key, letting the editor's reports arrive after each key as they would.
    static void typeInto(juce::TextEditor& editor, const juce::String& text)
    {
        for (auto character : text)
        {
            editor.insertTextAtCaret(juce::String::charToString(character));
            pump(1);
        }
    }

    static void clear(juce::TextEditor& editor)
    {
        editor.selectAll();
        editor.insertTextAtCaret({});
        pump(1);
    }

    // The user leaves the field: its focus goes elsewhere.
    static void leave(juce::TextEditor& editor)
    {
        editor.focusLost(juce::Component::focusChangedDirectly);
        pump();
    }

    // Every stored row of a table, as text, for comparing before and after.
    static std::vector<std::string> tableRows(const std::string& table)
    {
        return rawRows(Db::getDatabaseFile(), "SELECT * FROM " + table + " ORDER BY 1");
    }

    // The stored text of a setting as it is in the file, "<none>" without a row.
    static juce::String storedSetting(const std::string& key)
    {
        const auto rows = rawRows(Db::getDatabaseFile(), "SELECT value FROM settings WHERE key = '" + key + "'");
        return rows.empty() ? juce::String("<none>") : juce::String::fromUTF8(rows.front().c_str());
    }

    juce::StringArray shownErrors;
};
