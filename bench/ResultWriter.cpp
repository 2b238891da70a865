#include "ResultWriter.h"

#include <cstdio>

void ResultWriter::write(const juce::String& key, const juce::String& value)
{
    std::printf("%s=%s\n", key.toRawUTF8(), value.toRawUTF8());
    std::fflush(stdout);
}

void ResultWriter::write(const juce::String& key, double value)
{
    std::printf("%s=%.6f\n", key.toRawUTF8(), value);
    std::fflush(stdout);
}

void ResultWriter::write(const juce::String& key, juce::int64 value)
{
    std::printf("%s=%lld\n", key.toRawUTF8(), (long long) value);
    std::fflush(stdout);
}
