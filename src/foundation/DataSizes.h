#pragma once

#include <juce_core/juce_core.h>

// Byte counts, rates and remaining times as short texts. The number formats are fixed and do
// not follow the user's locale.
class DataSizes
{
public:
    // The units after bytes, rising: "KB", "MB", "GB", "TB".
    static juce::StringArray getUnits();

    // "512 B", "1.50 KB", "1 MB": below 1024 the plain number and "B", otherwise scaled by 1024
    // per unit (up to TB) and written with two decimals unless the scaled value is whole.
    static juce::String formatSize(double bytes);

    // The time the rest of a download takes at rate bytes per second, in the largest of days,
    // hours, minutes and seconds that exceeds 1, with two decimals ("1.50m"); "?" when total is -1.
    static juce::String formatETA(double total, double done, double rate);
};
