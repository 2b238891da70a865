#include "ManagerListeners.h"

#include <juce_events/juce_events.h>

void ManagerListeners::add(ManagerListener* listener)
{
    const std::lock_guard<std::mutex> guard(mutex);
    listeners.addIfNotAlreadyThere(listener);
}

void ManagerListeners::remove(ManagerListener* listener)
{
    const std::lock_guard<std::mutex> guard(mutex);
    listeners.removeFirstMatchingValue(listener);
}

void ManagerListeners::close()
{
    const std::lock_guard<std::mutex> guard(mutex);
    open = false;
    listeners.clear();
}

void ManagerListeners::callEach(const std::function<void(ManagerListener&)>& call)
{
    for (auto* listener : snapshot())
        if (isRegistered(listener))
            call(*listener);
}

void ManagerListeners::post(std::shared_ptr<ManagerListeners> listeners, std::function<void(ManagerListener&)> call)
{
    juce::MessageManager::callAsync(
        [registry = std::move(listeners), call = std::move(call)] { registry->callEach(call); });
}

void ManagerListeners::postNewVersion(std::shared_ptr<ManagerListeners> listeners,
                                      std::unique_ptr<Updater::Info> info, bool manual)
{
    std::shared_ptr<Updater::Info> shared(std::move(info));
    post(std::move(listeners),
         [shared, manual](ManagerListener& listener) { listener.onNewVersionAvailable(shared.get(), manual); });
}

void ManagerListeners::postListChanged(std::shared_ptr<ManagerListeners> listeners)
{
    if (listeners->listChangedPending.exchange(true))
        return;
    const bool posted = juce::MessageManager::callAsync([registry = listeners] {
        registry->listChangedPending.store(false);
        registry->callEach([](ManagerListener& listener) { listener.onListChanged(); });
    });
    if (!posted)
        listeners->listChangedPending.store(false); // no message loop: nobody to tell
}

juce::Array<ManagerListener*> ManagerListeners::snapshot()
{
    const std::lock_guard<std::mutex> guard(mutex);
    return listeners;
}

bool ManagerListeners::isRegistered(ManagerListener* listener)
{
    const std::lock_guard<std::mutex> guard(mutex);
    return open && listeners.contains(listener);
}
