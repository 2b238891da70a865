#pragma once

// Small stand-ins for testing the classes the manager owns without a manager, a server or a
// database.
#include "Download.h"

#include "DownloadInfo.h"
#include "QueueInfo.h"

#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>

// A download whose thread transfers nothing: it waits until asked to exit, or, while stubborn,
// until it is released as well.
class IdleDownload final : public Download
{
public:
    explicit IdleDownload(const DownloadInfo& record) : Download(record) {}

    ~IdleDownload() override
    {
        release();
        stopThread(10000);
    }

    void run() override
    {
        while (!threadShouldExit() || stubborn.load())
            wait(5);
    }

    void release() { stubborn = false; }

    std::atomic<bool> stubborn { false };
};

// A probed record of a file in folder that was never started: neither finished nor failed.
inline DownloadInfo idleRecord(const juce::File& folder, const juce::String& name, int queueId = 1)
{
    DownloadInfo info("http://127.0.0.1:9/" + name, folder.getChildFile(name).getFullPathName(), queueId);
    info.needsInfo = false;
    info.length = 1000;
    info.canResume = true;
    info.chunkSize = 500;
    info.resetChunks();
    return info;
}

// A queue's record; queue 1 is the main queue.
inline QueueInfo queueRecord(int id, bool paused = false, const juce::String& schedule = {},
                             const juce::String& name = {})
{
    QueueInfo info;
    info.id = id;
    info.name = name.isNotEmpty() ? name : (id == 1 ? juce::String("<main>") : "Queue " + juce::String(id));
    info.paused = paused;
    info.schedule = schedule;
    return info;
}

// A weekly window that is switched on for every day and closed now: it opens two hours from now.
inline juce::String closedWindow()
{
    const auto hour = juce::Time::getCurrentTime().getHours();
    return "1,1,1,1,1,1,1,1," + juce::String(((hour + 2) % 24) * 100) + "," + juce::String(((hour + 3) % 24) * 100);
}

// Waits until condition holds, running the message loop meanwhile; the timeout only bounds a hang.
inline bool eventuallyTrue(const std::function<bool()>& condition,
                           std::chrono::milliseconds timeout = std::chrono::seconds(20))
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!condition())
    {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        juce::MessageManager::getInstance()->runDispatchLoopUntil(5);
    }
    return true;
}
