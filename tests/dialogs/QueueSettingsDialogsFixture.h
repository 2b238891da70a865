#pragma once

#include "EmbeddedLanguagePacks.h"
#include "ErrorNotice.h"
#include "Languages.h"
#include "FakeFileOpener.h"
#include "FakeKeyStore.h"
#include "Manager.h"

#include "Db.h"
#include "DbStorage.h"
#include "Settings.h"

#include "LogCapture.h"
#include "ScopedTemporaryHome.h"
#include "TestHttpServer.h"
#include "../storage/RawRows.h"

#include <gtest/gtest.h>

#include <juce_gui_basics/juce_gui_basics.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <map>
#include <string>
#include <vector>

// The queue, schedule and settings dialogs over a fresh database in a temporary home, with a
// manager whose waits are short and which never checks for updates. Errors the dialogs show are
// collected instead of opening alerts.
class QueueSettingsDialogsFixture : public ::testing::Test
{
protected:
    static constexpr int typingPause = 200; // milliseconds: long enough for a typed word under the sanitizers

    void SetUp() override
    {
        // The dialogs show English texts, as the program does by default.
        EmbeddedLanguagePacks::registerAll();
        home.getFolder().getChildFile("Downloads").createDirectory();
        Db::init();
        Db::getInstance()->setEncryptionKey(keyStore);
        ErrorNotice::setPresenter([this](const juce::String& message) {
            shownErrors.add(message);
            ErrorNotice::alertClosed();
        });
    }

    void TearDown() override
    {
        ErrorNotice::setPresenter({});
        manager.reset();
        Db::deleteInstance();
        Languages::deleteInstance();
    }

    void startManager()
    {
        Manager::Environment environment;
        environment.timing.tickMilliseconds = 50;
        environment.timing.saveIntervalMilliseconds = 200;
        environment.timing.passMilliseconds = 10;
        environment.downloadTiming.probePollMilliseconds = 20;
        environment.downloadTiming.transferWaitMilliseconds = 20;
        environment.downloadTiming.syncIntervalMilliseconds = 50;
        environment.fileOpener = &opener;
        environment.checkForUpdates = false;
        manager = std::make_unique<Manager>(environment);
        manager->init();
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

    static bool eventually(const std::function<bool()>& condition,
                           std::chrono::milliseconds timeout = std::chrono::seconds(20))
    {
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        while (!condition())
        {
            if (std::chrono::steady_clock::now() > deadline)
                return false;
            pump(5);
        }
        return true;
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

    // Raw SQL on a connection of its own, for refusing writes with a trigger.
    static void execute(const std::string& sql)
    {
        const juce::ScopedLock databaseLock(Db::getInstance()->lock);
        auto connection = DbStorage(Db::getDatabaseFile()).open();
        connection.execute(sql);
    }

    // The stored text of a setting as it is in the file, "<none>" without a row.
    static juce::String storedSetting(const std::string& key)
    {
        const auto rows = rawRows(Db::getDatabaseFile(), "SELECT value FROM settings WHERE key = '" + key + "'");
        return rows.empty() ? juce::String("<none>") : juce::String::fromUTF8(rows.front().c_str());
    }

    // A probed record of a file the server sends slowly, so that its download keeps running.
    DownloadInfo trickleRecord(const juce::String& name, int queueId)
    {
        constexpr juce::int64 size = 50000000;
        TestHttpServer::File file;
        file.size = size;
        file.bytesPerSecond = 200000;
        server.serveFile("/" + name.toStdString(), file);

        DownloadInfo info(juce::String(server.url("/" + name.toStdString())),
                          home.getFolder().getChildFile("Downloads").getChildFile(name).getFullPathName(), queueId);
        info.needsInfo = false;
        info.length = size;
        info.canResume = true;
        info.chunkSize = size / 2;
        info.resetChunks();
        return info;
    }

    std::map<juce::String, DownloadStatus> statuses()
    {
        std::map<juce::String, DownloadStatus> result;
        for (const auto& status : manager->getDownloadsWithStatus())
            result.emplace(status.info.id, status);
        return result;
    }

    // Members are built in this order and destroyed in reverse: the home outlives the database,
    // the server outlives the manager.
    ScopedTemporaryHome home;
    LogCapture log;
    FakeKeyStore keyStore;
    TestHttpServer server;
    FakeFileOpener opener;
    std::unique_ptr<Manager> manager;
    juce::StringArray shownErrors;
};
