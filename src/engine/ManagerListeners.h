#pragma once

#include "ManagerListener.h"

#include <juce_core/juce_core.h>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>

// The manager's listeners. The list lives apart from the manager, shared with every call posted
// to the message thread, so that such a call can tell whether the manager (or a listener) has
// gone by the time it runs: once closed, nobody is called any more.
//
// Threads: add, remove, close and post from any thread; callEach on the thread that should make
// the calls (post makes them on the message thread). The list's own mutex is held only to copy
// or look up the list, never during a listener's call, so a listener may add or remove listeners.
class ManagerListeners
{
public:
    void add(ManagerListener* listener);
    void remove(ManagerListener* listener);
    // Empties the list for good.
    void close();

    // Calls every listener that is still registered when its turn comes; a listener that
    // removes itself (or another) during the round is not called afterwards.
    void callEach(const std::function<void(ManagerListener&)>& call);

    // Makes the round on the message thread; dropped when there is no message loop any more.
    static void post(std::shared_ptr<ManagerListeners> listeners, std::function<void(ManagerListener&)> call);

    // Delivers an update check's result to every listener on the message thread; the one info
    // they all see is deleted once the round is over.
    static void postNewVersion(std::shared_ptr<ManagerListeners> listeners, std::unique_ptr<Updater::Info> info,
                               bool manual);

    // Tells every listener on the message thread that the list changed. At most one such notice
    // waits at a time. It is marked as taken before the listeners run, so a change made while they
    // read posts a new one; a change made before was counted before they read.
    static void postListChanged(std::shared_ptr<ManagerListeners> listeners);

private:
    juce::Array<ManagerListener*> snapshot();
    bool isRegistered(ManagerListener* listener);

    std::mutex mutex;
    juce::Array<ManagerListener*> listeners;
    bool open = true;
    std::atomic<bool> listChangedPending { false }; // a list-changed notice waits on the message thread
};
