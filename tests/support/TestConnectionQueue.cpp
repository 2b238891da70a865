#include "TestConnectionQueue.h"

#include <utility>

TestConnectionQueue::TestConnectionQueue(std::function<void()> opened, std::function<void()> closed)
    : onOpened(std::move(opened)), onClosed(std::move(closed))
{
}

TestConnectionQueue::~TestConnectionQueue()
{
    shutdown();
}

// Called on the server's accept thread only, so the worker list needs no lock.
void TestConnectionQueue::enqueue(std::function<void()> connection)
{
    joinFinishedWorkers();

    onOpened();
    auto finished = std::make_shared<std::atomic<bool>>(false);
    workers.push_back({ std::thread([this, connection = std::move(connection), finished] {
                           connection();
                           onClosed();
                           finished->store(true);
                       }),
                        finished });
}

void TestConnectionQueue::shutdown()
{
    for (auto& worker : workers)
        if (worker.thread.joinable())
            worker.thread.join();
    workers.clear();
}

void TestConnectionQueue::joinFinishedWorkers()
{
    for (auto it = workers.begin(); it != workers.end();)
    {
        if (it->finished->load())
        {
            it->thread.join();
            it = workers.erase(it);
        }
        else
        {
            ++it;
        }
    }
}
