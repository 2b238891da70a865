#pragma once

#include <juce_core/juce_core.h>

#include <functional>
#include <mutex>

// Collects every line written to the JUCE log while it exists.
class LogCapture : public juce::Logger
{
public:
    LogCapture() : previous(juce::Logger::getCurrentLogger()) { juce::Logger::setCurrentLogger(this); }
    ~LogCapture() override { juce::Logger::setCurrentLogger(previous); }

    juce::StringArray getLines() const
    {
        const std::lock_guard<std::mutex> guard(mutex);
        return lines;
    }

    // Calls the action once, on the logging thread, when a line holding the text is logged:
    // lets a test act at the very moment the code under test reaches that line.
    void onceLogged(const juce::String& text, std::function<void()> action)
    {
        const std::lock_guard<std::mutex> guard(mutex);
        triggerText = text;
        triggerAction = std::move(action);
    }

protected:
    void logMessage(const juce::String& message) override
    {
        std::function<void()> action;
        {
            const std::lock_guard<std::mutex> guard(mutex);
            lines.add(message);
            if (triggerAction && message.contains(triggerText))
                std::swap(action, triggerAction);
        }
        if (action)
            action();
    }

private:
    juce::Logger* previous;
    mutable std::mutex mutex;
    juce::StringArray lines;
    juce::String triggerText;
    std::function<void()> triggerAction;
};
