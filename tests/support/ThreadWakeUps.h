#pragma once

#include <juce_core/juce_core.h>

// How often the thread of this name in this process went to sleep and woke again (its voluntary
// context switches, from /proc); -1 when no thread has the name. Names are cut to 15 characters.
inline long long threadWakeUps(const juce::String& threadName)
{
    for (const auto& task : juce::File("/proc/self/task").findChildFiles(juce::File::findDirectories, false))
    {
        if (task.getChildFile("comm").loadFileAsString().trim() != threadName.substring(0, 15))
            continue;
        for (const auto& line : juce::StringArray::fromLines(task.getChildFile("status").loadFileAsString()))
            if (line.startsWith("voluntary_ctxt_switches:"))
                return line.fromFirstOccurrenceOf(":", false, false).trim().getLargeIntValue();
    }
    return -1;
}
