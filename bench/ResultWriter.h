#pragma once

#include <juce_core/juce_core.h>

// Prints results as "key=value" lines on standard output, one figure a line, so that bench/run
// can read them with plain text tools. Numbers are printed with enough digits to keep
// milliseconds and bytes exact.
class ResultWriter
{
public:
    static void write(const juce::String& key, const juce::String& value);
    static void write(const juce::String& key, double value);
    static void write(const juce::String& key, juce::int64 value);
    static void write(const juce::String& key, int value) { write(key, (juce::int64) value); }
};
