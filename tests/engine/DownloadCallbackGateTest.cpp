// The gate passes calls on until it is detached; detaching waits for a call under way.
#include "DownloadCallbackGate.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace
{
class SlowOwner final : public DownloadSaver, public Download::Listener
{
public:
    void saveDownload(Download*) override
    {
        entered = true;
        while (!release)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        ++saves;
    }

    void onDownloadComplete(Download*) override { ++completions; }

    std::atomic<bool> entered { false };
    std::atomic<bool> release { false };
    std::atomic<int> saves { 0 };
    std::atomic<int> completions { 0 };
};
}

TEST(DownloadCallbackGateTest, DetachWaitsForTheCallUnderWayAndDropsLaterOnes)
{
    SlowOwner owner;
    DownloadCallbackGate gate(owner, owner);
    gate.onDownloadComplete(nullptr);
    EXPECT_EQ(owner.completions, 1);

    std::thread saving([&] { gate.saveDownload(nullptr); });
    while (!owner.entered)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));

    std::atomic<bool> detached { false };
    std::thread detaching([&] {
        gate.detach();
        detached = true;
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_FALSE(detached) << "the save under way is waited for";

    owner.release = true;
    saving.join();
    detaching.join();
    EXPECT_EQ(owner.saves, 1);

    gate.saveDownload(nullptr);
    gate.onDownloadComplete(nullptr);
    EXPECT_EQ(owner.saves, 1);
    EXPECT_EQ(owner.completions, 1);
}
