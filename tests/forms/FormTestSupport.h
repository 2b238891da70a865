#pragma once

#include <gtest/gtest.h>

#include "Db.h"
#include "EmbeddedLanguagePacks.h"
#include "ErrorNotice.h"
#include "FormValueListener.h"
#include "Languages.h"
#include "ScopedTemporaryHome.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdlib>
#include <vector>

// The packs are registered once per process, as the program does at start-up.
inline void registerLanguagePacksOnce()
{
    static const bool registered = [] {
        EmbeddedLanguagePacks::registerAll();
        return true;
    }();
    (void) registered;
}

inline juce::String translated(const char* key)
{
    return Languages::getInstance()->_get(key);
}

// Delivers what is posted to the message loop (the asynchronous reports of fields).
inline void deliverMessages(int milliseconds = 20)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil(milliseconds);
}

inline bool hasDisplay()
{
    return std::getenv("DISPLAY") != nullptr;
}

// A fresh home with a database (the schedule editor stores a setting), the packs registered and
// error alerts captured instead of shown.
class FormFixture : public ::testing::Test
{
protected:
    FormFixture()
    {
        registerLanguagePacksOnce();
        Db::init();
        ErrorNotice::setPresenter([this](const juce::String& message) { errors.add(message); });
    }

    ~FormFixture() override
    {
        ErrorNotice::setPresenter({});
        Db::deleteInstance();
    }

    ScopedTemporaryHome home;
    juce::StringArray errors;
};

// Records what a field reports, in order.
class RecordingListener : public FormValueListener
{
public:
    enum class Kind
    {
        valueChanged,
        clicked,
        enter,
        escape
    };

    struct Report
    {
        Kind kind;
        int id;
        bool operator==(const Report& other) const { return kind == other.kind && id == other.id; }
    };

    void onFieldValueChanged(int id) override { record(Kind::valueChanged, id); }
    void onFieldClicked(int id) override { record(Kind::clicked, id); }
    void onEnterKeyPressed(int id) override { record(Kind::enter, id); }
    void onEscapeKeyPressed(int id) override { record(Kind::escape, id); }

    std::function<void()> onReport;
    std::vector<Report> reports;

private:
    void record(Kind kind, int id)
    {
        reports.push_back({ kind, id });
        if (onReport)
            onReport();
    }
};
