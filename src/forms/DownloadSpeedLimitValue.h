#pragma once

#include "ComboFormValue.h"

// A speed limit in bytes per second: no limit (-1), or 128 KB/s doubling up to 32 MB/s.
class DownloadSpeedLimitValue : public ComboFormValue
{
public:
    DownloadSpeedLimitValue(const juce::String& labelText, const juce::String& descriptionText);

    static constexpr int noLimit = -1;

    // The choices in the order shown.
    static std::vector<Item> getSpeedLimitItems();
};
