#include "EngineLog.h"

#include <iostream>

void EngineLog::write(const juce::String& text)
{
    if (auto* logger = juce::Logger::getCurrentLogger())
        logger->writeToLog(text);
    else
        std::cerr << text << std::endl;
}
