#include "DownloadSpeedLimitValue.h"

#include "DataSizes.h"
#include "Languages.h"

namespace
{
constexpr int slowestLimit = 131072;
constexpr int fastestLimit = 33554432;
}

DownloadSpeedLimitValue::DownloadSpeedLimitValue(const juce::String& labelText, const juce::String& descriptionText)
    : ComboFormValue(labelText, descriptionText, getSpeedLimitItems())
{
    setIntValue(noLimit);
}

std::vector<ComboFormValue::Item> DownloadSpeedLimitValue::getSpeedLimitItems()
{
    std::vector<Item> items { { Languages::getInstance()->_get("Settings_NoLimit"), noLimit } };
    for (int limit = slowestLimit; limit <= fastestLimit; limit *= 2)
        items.push_back({ DataSizes::formatSize(limit) + "/s", limit });
    return items;
}
