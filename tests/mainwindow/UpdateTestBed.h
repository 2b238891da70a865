#pragma once

#include "SelfUpdate.h"
#include "TestHttpServer.h"

#include <atomic>
#include <mutex>

// What a self-update needs around it in a test: a server with an installer served whole and one
// that stalls half-way until its client goes away, and an environment that records what it
// opened and how often it asked the program to quit.
class UpdateTestBed
{
public:
    static constexpr int64_t installerSize = 20000;

    explicit UpdateTestBed(const juce::File& updatesFolder)
    {
        TestHttpServer::File whole;
        whole.size = installerSize;
        server.serveFile("/kel-whole.deb", whole);
        TestHttpServer::File stalled = whole;
        stalled.stallAfterBytes = installerSize / 2;
        server.serveFile("/kel-stalled.deb", stalled);

        environment.folder = updatesFolder;
        environment.opener = [this](const juce::File& installer) {
            const std::lock_guard<std::mutex> guard(lock);
            opened.add(installer);
            return true;
        };
        environment.quitRequester = [this] { ++quitRequests; };
        environment.pollMilliseconds = 10;
    }

    Updater::Info info(bool stalls, int version = 47) const
    {
        Updater::Info result;
        result.version = version;
        result.updateAvailable = true;
        result.url = server.url(stalls ? "/kel-stalled.deb" : "/kel-whole.deb");
        return result;
    }

    juce::Array<juce::File> getOpened()
    {
        const std::lock_guard<std::mutex> guard(lock);
        return opened;
    }

    TestHttpServer server;
    SelfUpdate::Environment environment;
    std::atomic<int> quitRequests { 0 };

private:
    std::mutex lock;
    juce::Array<juce::File> opened;
};
