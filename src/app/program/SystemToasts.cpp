#include "SystemToasts.h"

void SystemToasts::show(const juce::String& title, const juce::String& message, Icon icon,
                        std::function<void()> onClick)
{
    forgetClosedToasts();
    const int shellIcon = icon == Icon::success ? SystemNotification::successIcon : SystemNotification::errorIcon;
    auto* toast = SystemNotification::show(title, message, shellIcon);
    if (toast == nullptr)
        return; // no display: nothing shows and the click can never come
    actions.push_back({ toast, std::move(onClick) });
    toast->addListener(this);
}

void SystemToasts::onNotificationClicked(SystemNotification* notification)
{
    for (const auto& entry : actions)
    {
        if (entry.toast.getComponent() == notification && notification != nullptr)
        {
            // A copy: the action may show another toast, which changes the list.
            const auto action = entry.action;
            if (action)
                action();
            return;
        }
    }
}

void SystemToasts::forgetClosedToasts()
{
    actions.erase(std::remove_if(actions.begin(), actions.end(),
                                 [](const ClickAction& entry) { return entry.toast == nullptr; }),
                  actions.end());
}
