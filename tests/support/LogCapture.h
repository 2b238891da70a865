#pragma once

#include <juce_core/juce_core.h>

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

protected:
    void logMessage(const juce::String& message) override
    {
        const std::lock_guard<std::mutex> guard(mutex);
        lines.add(message);
    }

private:
    juce::Logger* previous;
    mutable std::mutex mutex;
    juce::StringArray lines;
};
