#pragma once

#include <juce_core/juce_core.h>

// The command line of kel_bench: a mode, "--name value" options and, after a lone "--", a
// command for the exec mode. Unknown options are refused, so a typo in bench/run shows at once.
class BenchOptions
{
public:
    BenchOptions(const juce::StringArray& arguments, const juce::StringArray& knownOptions);

    bool isValid() const { return error.isEmpty(); }
    const juce::String& getError() const { return error; }

    const juce::String& getMode() const { return mode; }
    bool has(const juce::String& name) const;
    juce::String getText(const juce::String& name, const juce::String& fallback = {}) const;
    juce::int64 getNumber(const juce::String& name, juce::int64 fallback) const;
    double getSeconds(const juce::String& name, double fallback) const;
    // The positional words after the options (URLs), and the command after "--".
    const juce::StringArray& getWords() const { return words; }
    const juce::StringArray& getCommand() const { return command; }

private:
    juce::String mode;
    juce::StringPairArray values;
    juce::StringArray words;
    juce::StringArray command;
    juce::String error;
};
