#include "BuildDate.h"

juce::String BuildDate::text()
{
    // The one place that reads the compiler's date: this file is rebuilt whenever it changes, and
    // no other file of the program depends on the day it was compiled.
    return fromCompilerDate(__DATE__);
}

juce::String BuildDate::fromCompilerDate(const juce::String& compilerDate)
{
    const auto parts = juce::StringArray::fromTokens(compilerDate, " ", {});
    juce::StringArray words;
    for (const auto& part : parts)
        if (part.isNotEmpty())
            words.add(part);

    if (words.size() != 3 || words[1].getIntValue() <= 0 || words[2].length() != 4)
        return compilerDate.trim();
    return juce::String(words[1].getIntValue()) + " " + words[0] + " " + words[2];
}
