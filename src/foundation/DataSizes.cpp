#include "DataSizes.h"

#include <charconv>
#include <cmath>

namespace
{
// printf's %g with the given significant digits, but always with a point as decimal separator.
juce::String writeGeneral(double value, int significantDigits)
{
    if (value == 0)
        value = 0; // no "-0"

    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof(buffer), value,
                                      std::chars_format::general, significantDigits);
    return juce::String(buffer, size_t(result.ptr - buffer));
}

// Exactly two decimals, halves rounded away from zero.
juce::String writeTwoDecimals(double value)
{
    const double magnitude = std::abs(value);
    if (!(magnitude < 1e20)) // also infinities and not-a-number
        return writeGeneral(value, 2);

    const double hundredths = std::floor(magnitude * 100.0 + 0.5);
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof(buffer), hundredths,
                                      std::chars_format::fixed, 0);
    auto digits = juce::String(buffer, size_t(result.ptr - buffer)).paddedLeft('0', 3);
    const int point = digits.length() - 2;
    return (value < 0 ? "-" : "") + digits.substring(0, point) + "." + digits.substring(point);
}
} // namespace

juce::StringArray DataSizes::getUnits()
{
    return { "KB", "MB", "GB", "TB" };
}

juce::String DataSizes::formatSize(double bytes)
{
    double value = bytes;
    juce::String unit = "B";
    bool twoDecimals = false;

    if (value >= 1024)
    {
        twoDecimals = true;
        for (const auto& nextUnit : getUnits())
        {
            unit = nextUnit;
            value *= 1.0 / 1024.0;
            if (value < 1024)
                break;
        }
    }

    if (value == std::floor(value))
        twoDecimals = false;

    return (twoDecimals ? writeTwoDecimals(value) : writeGeneral(value, 6)) + " " + unit;
}

juce::String DataSizes::formatETA(double total, double done, double rate)
{
    if (total == -1)
        return "?";

    const double seconds = (total - done) / rate;
    if (seconds / 86400 > 1)
        return writeTwoDecimals(seconds / 86400) + "d";
    if (seconds / 3600 > 1)
        return writeTwoDecimals(seconds / 3600) + "h";
    if (seconds / 60 > 1)
        return writeTwoDecimals(seconds / 60) + "m";
    return writeTwoDecimals(seconds) + "s";
}
