#pragma once

#include "ViewTestFixture.h"

#include "DbStorage.h"
#include "DialogFactory.h"
#include "ErrorNotice.h"
#include "FakeClipboardText.h"
#include "KelComponent.h"
#include "LogCapture.h"
#include "MainPrompts.h"
#include "Settings.h"
#include "Toasts.h"
#include "UpdateChoice.h"

#include <cstdlib>
#include <vector>

// Skips a test that needs real windows when no X display is there (scripts/test starts one).
#define KEL_REQUIRE_DISPLAY()                                                                       \
    if (std::getenv("DISPLAY") == nullptr || juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() == nullptr) \
    GTEST_SKIP() << "needs an X display"

// Keeps every notice; a test clicks one by its index.
class FakeToasts : public Toasts
{
public:
    struct Shown
    {
        juce::String title;
        juce::String message;
        Icon icon;
        std::function<void()> onClick;
    };

    void show(const juce::String& title, const juce::String& message, Icon icon, std::function<void()> onClick) override
    {
        shown.push_back({ title, message, icon, std::move(onClick) });
    }

    void click(size_t index) { shown.at(index).onClick(); }

    std::vector<Shown> shown;
};

// A dialog that only says what it was made for.
class TestDialog : public DialogComponent
{
public:
    explicit TestDialog(juce::String what) : what(std::move(what)) { setSize(200, 100); }
    const juce::String what;
};

// Makes test dialogs and notes each request; with makeNothing set it acts as a build without
// dialogs.
class FakeDialogFactory : public DialogFactory
{
public:
    std::unique_ptr<DialogComponent> createAddDownloadDialog() override { return make("add"); }
    std::unique_ptr<DialogComponent> createAddDownloadDialog(const DownloadRequest::Link& link) override
    {
        return make("add " + link.url);
    }
    std::unique_ptr<DialogComponent> createSettingsDialog() override { return make("settings"); }
    std::unique_ptr<DialogComponent> createLoginPrompt(const DownloadInfo& download) override
    {
        return make("login " + download.id);
    }
    std::unique_ptr<DialogComponent> createQueueManager() override { return make("queues"); }

    juce::StringArray made;
    bool makeNothing = false;

private:
    std::unique_ptr<DialogComponent> make(const juce::String& what)
    {
        made.add(what);
        return makeNothing ? nullptr : std::make_unique<TestDialog>(what);
    }
};

// Answers the update question as scripted; duringQuestion runs while the question is open, as
// posted events would in the modal loop.
class FakePrompts : public MainPrompts
{
public:
    int askToUpdate() override
    {
        ++questions;
        if (duringQuestion)
            duringQuestion();
        return answer;
    }

    void showMessage(const juce::String& title, const juce::String& message, const juce::String& buttonText) override
    {
        messages.add(title + "|" + message + "|" + buttonText);
    }

    int answer = UpdateChoice::remindMeLater;
    int questions = 0;
    std::function<void()> duringQuestion;
    juce::StringArray messages;
};

// A main component over a real manager with fake toasts, dialogs, prompts and clipboard.
class MainWindowFixture : public ViewTestFixture
{
protected:
    void SetUp() override
    {
        ViewTestFixture::SetUp();
        ErrorNotice::setPresenter([this](const juce::String& message) {
            errors.add(message);
            ErrorNotice::alertClosed();
        });
    }

    void TearDown() override
    {
        component.reset();
        ErrorNotice::setPresenter({});
        ViewTestFixture::TearDown();
    }

    KelComponent::Services services()
    {
        return { *manager, clipboard, toasts, dialogs, prompts, &logger, [this] { ++mainWindowShown; }, {}, {} };
    }

    KelComponent& makeComponent()
    {
        component = std::make_unique<KelComponent>(services());
        return *component;
    }

    static void setSetting(const juce::String& key, const juce::String& value) { Settings::set(key, value); }

    // Holds the database's write lock so that every write fails until release.
    struct DatabaseBlock
    {
        DatabaseBlock() : connection(DbStorage(Db::getDatabaseFile()).open()) { connection.execute("BEGIN EXCLUSIVE"); }
        ~DatabaseBlock() { connection.execute("ROLLBACK"); }
        SqliteConnection connection;
    };

    static DownloadStatus statusOf(const DownloadInfo& info, int status)
    {
        DownloadStatus result;
        result.status = status;
        result.info.copyFromSource(info);
        return result;
    }

    static void pump(int milliseconds = 20) { juce::MessageManager::getInstance()->runDispatchLoopUntil(milliseconds); }

    FakeClipboardText clipboard;
    FakeToasts toasts;
    FakeDialogFactory dialogs;
    FakePrompts prompts;
    KelLogger logger;
    juce::StringArray errors;
    int mainWindowShown = 0;
    std::unique_ptr<KelComponent> component;
};
