#include "QuitShortcut.h"

QuitShortcut::QuitShortcut(std::function<void()> quitFunction) : quit(std::move(quitFunction))
{
    juce::Desktop::getInstance().addFocusChangeListener(this);
}

QuitShortcut::~QuitShortcut()
{
    juce::Desktop::getInstance().removeFocusChangeListener(this);
    for (auto& window : windows)
        if (window != nullptr)
            window->removeKeyListener(this);
}

bool QuitShortcut::isQuitKey(const juce::KeyPress& key)
{
    // Command is Ctrl on Linux.
    return key == juce::KeyPress('q', juce::ModifierKeys::commandModifier, 0);
}

void QuitShortcut::watchWindowOf(juce::Component& component)
{
    auto* window = component.getTopLevelComponent();
    windows.removeIf([](const auto& known) { return known == nullptr; });
    for (const auto& known : windows)
        if (known == window)
            return;
    window->addKeyListener(this);
    windows.add(window);
}

void QuitShortcut::globalFocusChanged(juce::Component* focused)
{
    if (focused != nullptr)
        watchWindowOf(*focused);
}

bool QuitShortcut::keyPressed(const juce::KeyPress& key, juce::Component*)
{
    if (! isQuitKey(key))
        return false;
    quit();
    return true;
}
