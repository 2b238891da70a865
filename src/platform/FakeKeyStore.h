#pragma once

#include "KeyStore.h"

#include <deque>
#include <map>
#include <utility>

// An in-memory key store for tests. Items live in a map; a test can script the answers of the
// next look-ups and make writes fail, and it can read how often each operation was called.
class FakeKeyStore : public KeyStore
{
public:
    using ItemName = std::pair<juce::String, juce::String>; // service, account

    FindResult find(const juce::String& service, const juce::String& account,
                    juce::MemoryBlock& data) override;
    bool add(const juce::String& service, const juce::String& account,
             const juce::MemoryBlock& data) override;
    bool replaceData(const juce::String& service, const juce::String& account,
                     const juce::MemoryBlock& data) override;

    // The stored items, open to the test for seeding and inspection.
    std::map<ItemName, juce::MemoryBlock> items;

    // Answers that the next look-ups give, first in first out, before the items are consulted.
    // A scripted found hands back the stored item's data (empty when there is none).
    std::deque<FindResult> scriptedFinds;

    bool failAdd = false;
    bool failReplace = false;

    int findCalls = 0;
    int addCalls = 0;
    int replaceCalls = 0;
};
