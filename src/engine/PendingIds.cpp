#include "PendingIds.h"

#include <algorithm>
#include <utility>

bool PendingIds::add(const juce::String& id)
{
    if (!members.insert(id).second)
        return false;
    order.push_back(id);
    return true;
}

bool PendingIds::contains(const juce::String& id) const
{
    return members.count(id) != 0;
}

void PendingIds::remove(const juce::String& id)
{
    if (members.erase(id) != 0)
        order.erase(std::find(order.begin(), order.end(), id));
}

std::vector<juce::String> PendingIds::takeAll()
{
    members.clear();
    return std::exchange(order, {});
}
