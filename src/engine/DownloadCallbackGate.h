#pragma once

#include "Download.h"
#include "DownloadSaver.h"

#include <atomic>

// Stands between the downloads and their owner: downloads save and report through the gate,
// which passes each call on until the owner detaches it. A download whose thread outlives its
// owner (one that did not stop within every bound, and is never killed) then reaches nothing.
//
// Calls pass through without any lock of the gate's own, so the gate adds nothing to the lock
// order of the callers (which call in with and without their download's lock held).
class DownloadCallbackGate final : public DownloadSaver, public Download::Listener
{
public:
    DownloadCallbackGate(DownloadSaver& saver, Download::Listener& listener);

    void saveDownload(Download* download) override;
    void onDownloadComplete(Download* download) override;

    // Passes nothing on from now on, and returns once the calls under way have ended. The caller
    // must hold no lock that such a call might wait for.
    void detach();

private:
    // Counts a call for as long as it runs; false when the gate is detached.
    bool enter();
    void leave();

    // Ends the count of an entered call, however the call ends.
    struct CallUnderWay
    {
        explicit CallUnderWay(DownloadCallbackGate& owner) : gate(owner) {}
        ~CallUnderWay() { gate.leave(); }
        DownloadCallbackGate& gate;
    };

    DownloadSaver& saver;
    Download::Listener& listener;
    std::atomic<bool> attached { true };
    std::atomic<int> callsUnderWay { 0 };
};
