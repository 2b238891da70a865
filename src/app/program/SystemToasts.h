#pragma once

#include "SystemNotification.h"
#include "Toasts.h"

#include <vector>

// The main window's notices as the shell's toasts. Each toast's click action is kept beside a
// safe pointer to that toast, so a click is matched to its own toast even when a later toast
// takes the address of one that has closed.
class SystemToasts : public Toasts, private SystemNotification::Listener
{
public:
    SystemToasts() = default;

    void show(const juce::String& title, const juce::String& message, Icon icon,
              std::function<void()> onClick) override;

private:
    struct ClickAction
    {
        juce::Component::SafePointer<SystemNotification> toast;
        std::function<void()> action;
    };

    void onNotificationClicked(SystemNotification* notification) override;
    void forgetClosedToasts();

    std::vector<ClickAction> actions;

    JUCE_DECLARE_NON_COPYABLE(SystemToasts)
};
