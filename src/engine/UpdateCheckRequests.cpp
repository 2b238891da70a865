#include "UpdateCheckRequests.h"

namespace
{
// Runs a function when the scope ends, however it ends.
template <typename Function>
struct ScopeExit
{
    explicit ScopeExit(Function f) : function(std::move(f)) {}
    ~ScopeExit() { function(); }
    Function function;
};
}

UpdateCheckRequests::UpdateCheckRequests(juce::CriticalSection& managerLock, std::function<void()> wakeOwner,
                                         std::shared_ptr<ManagerListeners> managerListeners, Hook initialHook)
    : lock(managerLock), wake(std::move(wakeOwner)), listeners(std::move(managerListeners)),
      hook(std::move(initialHook))
{
}

void UpdateCheckRequests::request(bool manual)
{
    const juce::ScopedLock scopedLock(lock);
    requested = true;
    manualRequested = manualRequested || manual;
    wake();
}

void UpdateCheckRequests::setHook(Hook newHook)
{
    const juce::ScopedLock scopedLock(lock);
    hook = std::move(newHook);
    wake();
}

bool UpdateCheckRequests::isRequested()
{
    const juce::ScopedLock scopedLock(lock);
    return requested;
}

bool UpdateCheckRequests::isChecking()
{
    const juce::ScopedLock scopedLock(lock);
    if (ownCheck != nullptr && ownCheck->isBusy())
        return true;
    return hookRunning;
}

bool UpdateCheckRequests::hasWork()
{
    const juce::ScopedLock scopedLock(lock);
    return requested && hook;
}

void UpdateCheckRequests::runIfRequested()
{
    Hook current;
    bool manual = false;
    {
        const juce::ScopedLock scopedLock(lock);
        if (!requested || !hook)
            return;
        requested = false;
        manual = manualRequested;
        current = hook;
        hookRunning = true;
    }
    const ScopeExit done([this] {
        const juce::ScopedLock scopedLock(lock);
        hookRunning = false;
    });
    current(manual);
}

void UpdateCheckRequests::startOwnCheck(bool manual)
{
    {
        const juce::ScopedLock scopedLock(lock);
        if (ownCheck == nullptr)
            ownCheck = std::make_unique<UpdateCheck>([registry = listeners](std::unique_ptr<Updater::Info> info,
                                                                            bool manualCheck) {
                if (info == nullptr)
                    return; // logged by the check; an empty feed is announced to nobody
                ManagerListeners::postNewVersion(registry, std::move(info), manualCheck);
            });
    }
    // Outside the lock: the check's callback never takes it, but nothing here needs it either.
    ownCheck->request(manual);
}

void UpdateCheckRequests::endOwnCheck()
{
    ownCheck.reset();
}
