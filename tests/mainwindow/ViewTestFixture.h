#pragma once

#include <gtest/gtest.h>

#include "Db.h"
#include "EmbeddedLanguagePacks.h"
#include "Languages.h"
#include "DownloadInfo.h"
#include "FakeFileOpener.h"
#include "FakeKeyStore.h"
#include "FakePathChooser.h"
#include "Manager.h"
#include "ScopedTemporaryHome.h"

#include <juce_events/juce_events.h>

#include <functional>
#include <memory>

namespace juce
{
// Readable failure messages for lists of ids.
inline void PrintTo(const StringArray& strings, std::ostream* out)
{
    *out << "{" << strings.joinIntoString(", ") << "}";
}
}

// The packs are registered once per process, as the program does at start-up.
inline void registerLanguagePacksOnce()
{
    static const bool registered = [] {
        EmbeddedLanguagePacks::registerAll();
        return true;
    }();
    (void) registered;
}

inline juce::String tr(const char* key)
{
    return Languages::getInstance()->_get(key);
}

// A real Manager over a fresh database in a temporary home, with the fake file opener. Seeded
// downloads are paused, finished or failed, so the manager's thread never starts a transfer; it
// only carries out the removals and resets the tests ask for.
class ViewTestFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        registerLanguagePacksOnce();
        downloadsFolder().createDirectory();
        Db::init();
        Db::getInstance()->setEncryptionKey(keyStore);

        Manager::Environment environment;
        environment.timing.tickMilliseconds = 20;
        environment.timing.passMilliseconds = 5;
        environment.fileOpener = &opener;
        environment.checkForUpdates = false;
        manager = std::make_unique<Manager>(environment);
        manager->init();
    }

    void TearDown() override
    {
        manager.reset();
        Db::deleteInstance();
    }

    juce::File downloadsFolder() const { return home.getFolder().getChildFile("Downloads"); }

    // A paused download of a known size with nothing done yet.
    DownloadInfo pausedRecord(const juce::String& fileName, int queueId = 1)
    {
        DownloadInfo info("http://127.0.0.1:9/" + fileName, downloadsFolder().getChildFile(fileName).getFullPathName(),
                          queueId);
        info.needsInfo = false;
        info.length = 1000;
        info.canResume = true;
        info.chunkSize = 1000;
        info.resetChunks();
        info.paused = true;
        return info;
    }

    juce::String addPaused(const juce::String& fileName, int queueId = 1)
    {
        auto info = pausedRecord(fileName, queueId);
        manager->addDownload(info);
        return info.id;
    }

    juce::String addFinished(const juce::String& fileName)
    {
        auto info = pausedRecord(fileName);
        info.paused = false;
        info.setChunkBytesDone(0, info.length);
        manager->addDownload(info);
        return info.id;
    }

    juce::String addFailed(const juce::String& fileName, bool paused = false)
    {
        auto info = pausedRecord(fileName);
        info.paused = paused;
        info.error = DownloadInfo::httpError;
        info.httpErrorCode = 404;
        manager->addDownload(info);
        return info.id;
    }

    // The ids in the manager's list order.
    juce::StringArray managerOrder()
    {
        juce::StringArray ids;
        for (const auto& row : manager->getDownloadSummaries())
            ids.add(row.id);
        return ids;
    }

    // Runs the message loop until the condition holds or the time (two seconds unless given) passes.
    static bool waitUntil(const std::function<bool()>& condition, int milliseconds = 2000)
    {
        for (int i = 0; i < milliseconds / 5 && ! condition(); ++i)
            juce::MessageManager::getInstance()->runDispatchLoopUntil(5);
        return condition();
    }

    bool waitUntilGone(const juce::String& id)
    {
        return waitUntil([&] { return ! managerOrder().contains(id); });
    }

    ScopedTemporaryHome home;
    FakeKeyStore keyStore;
    FakeFileOpener opener;
    FakePathChooser chooser;
    std::unique_ptr<Manager> manager;
};
