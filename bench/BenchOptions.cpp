#include "BenchOptions.h"

BenchOptions::BenchOptions(const juce::StringArray& arguments, const juce::StringArray& knownOptions)
{
    if (arguments.isEmpty())
    {
        error = "no mode given";
        return;
    }
    mode = arguments[0];

    for (int i = 1; i < arguments.size(); ++i)
    {
        const auto& argument = arguments[i];
        if (argument == "--")
        {
            for (int j = i + 1; j < arguments.size(); ++j)
                command.add(arguments[j]);
            return;
        }
        if (!argument.startsWith("--"))
        {
            words.add(argument);
            continue;
        }
        const auto name = argument.substring(2);
        if (!knownOptions.contains(name))
        {
            error = "unknown option " + argument;
            return;
        }
        if (i + 1 >= arguments.size())
        {
            error = "option " + argument + " needs a value";
            return;
        }
        values.set(name, arguments[++i]);
    }
}

bool BenchOptions::has(const juce::String& name) const
{
    return values.containsKey(name);
}

juce::String BenchOptions::getText(const juce::String& name, const juce::String& fallback) const
{
    return has(name) ? values[name] : fallback;
}

juce::int64 BenchOptions::getNumber(const juce::String& name, juce::int64 fallback) const
{
    return has(name) ? values[name].getLargeIntValue() : fallback;
}

double BenchOptions::getSeconds(const juce::String& name, double fallback) const
{
    return has(name) ? values[name].getDoubleValue() : fallback;
}
