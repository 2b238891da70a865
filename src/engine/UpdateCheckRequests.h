#pragma once

#include "ManagerListeners.h"
#include "UpdateCheck.h"

#include <juce_core/juce_core.h>

#include <functional>
#include <memory>

// The update-check requests that the manager's thread hands on. A request waits until the
// thread's next pass gives it to the hook; requests that arrive before then fold into one, which
// is manual once any request was (and stays so). Without a hook a request waits. The manager's
// own hook starts a check on the update check's thread (startOwnCheck) and returns at once, so a
// slow or broken feed never holds up the manager's thread; that check's result (never an empty
// one) goes to the listeners on the message thread, never through the manager, so a result that
// arrives while the manager is being destroyed reaches nobody and is simply deleted.
//
// Threads and locks: every flag is guarded by the manager's lock, which is handed in and taken
// here (it is recursive, so a caller may hold it already). request and setHook call wake with
// that lock held. runIfRequested is for the manager's thread: it calls the hook without the
// lock. Everything else may be called from any thread.
class UpdateCheckRequests
{
public:
    using Hook = std::function<void(bool manual)>;

    // hook: the one that takes the requests from the start (none: they wait for setHook).
    UpdateCheckRequests(juce::CriticalSection& managerLock, std::function<void()> wake,
                        std::shared_ptr<ManagerListeners> listeners, Hook hook = {});

    // A new owner asks for a check at once.
    void request(bool manual);
    void setHook(Hook hook);
    bool isRequested();
    // While the hook runs, or the own check runs or waits to run.
    bool isChecking();
    // A request that the next pass will hand to a hook.
    bool hasWork();

    // Hands a waiting request to the hook, if there is one; an exception of the hook reaches the
    // caller, and the request counts as handed on.
    void runIfRequested();

    // The manager's own check: returns at once.
    void startOwnCheck(bool manual);
    // Abandons the own check and waits for its thread; for the owner's destructor.
    void endOwnCheck();

private:
    juce::CriticalSection& lock;
    const std::function<void()> wake;
    const std::shared_ptr<ManagerListeners> listeners;

    // Guarded by lock.
    bool requested = true;
    bool manualRequested = false;
    bool hookRunning = false;
    Hook hook;
    // Created with the first own check; destroyed (its thread joined) by endOwnCheck.
    std::unique_ptr<UpdateCheck> ownCheck;
};
