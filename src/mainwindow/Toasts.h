#pragma once

#include <juce_core/juce_core.h>

#include <functional>

// The small pop-up notices the main window shows. Each notice carries its own click action, so a
// click can never be taken for one on another notice. The program shows them as the shell's
// toasts; with no display nothing shows and the action is dropped.
class Toasts
{
public:
    enum class Icon
    {
        success,
        error
    };

    virtual ~Toasts() = default;

    virtual void show(const juce::String& title, const juce::String& message, Icon icon,
                      std::function<void()> onClick) = 0;
};
