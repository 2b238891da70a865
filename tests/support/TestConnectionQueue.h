#pragma once

#include <httplib.h>

#include <atomic>
#include <functional>
#include <list>
#include <memory>
#include <thread>

// The test HTTP server's connection runner: every accepted connection gets a thread of its own, so
// stalled or trickling responses never starve others, and the owner hears when a connection opens
// and closes. shutdown() waits for every connection thread.
class TestConnectionQueue final : public httplib::TaskQueue
{
public:
    TestConnectionQueue(std::function<void()> onOpened, std::function<void()> onClosed);
    ~TestConnectionQueue() override;

    void enqueue(std::function<void()> connection) override;
    void shutdown() override;

private:
    struct Worker
    {
        std::thread thread;
        std::shared_ptr<std::atomic<bool>> finished;
    };

    void joinFinishedWorkers();

    std::function<void()> onOpened;
    std::function<void()> onClosed;
    std::list<Worker> workers;
};
