#include "FakeKeyStore.h"

KeyStore::FindResult FakeKeyStore::find(const juce::String& service, const juce::String& account,
                                        juce::MemoryBlock& data)
{
    ++findCalls;
    const auto item = items.find({ service, account });

    auto result = item != items.end() ? FindResult::found : FindResult::notFound;
    if (! scriptedFinds.empty())
    {
        result = scriptedFinds.front();
        scriptedFinds.pop_front();
    }

    if (result == FindResult::found)
        data = item != items.end() ? juce::MemoryBlock(item->second) : juce::MemoryBlock();
    return result;
}

bool FakeKeyStore::add(const juce::String& service, const juce::String& account,
                       const juce::MemoryBlock& data)
{
    ++addCalls;
    if (failAdd)
        return false;
    return items.emplace(ItemName { service, account }, data).second;
}

bool FakeKeyStore::replaceData(const juce::String& service, const juce::String& account,
                               const juce::MemoryBlock& data)
{
    ++replaceCalls;
    const auto item = items.find({ service, account });
    if (failReplace || item == items.end())
        return false;
    item->second = juce::MemoryBlock(data);
    return true;
}
