#pragma once

#include "LanguagePack.h"

#include <juce_core/juce_core.h>

#include <memory>
#include <vector>

// The process's translation packs and the lookup of user-visible texts by key.
//
// Threads may look texts up until the very end of the process, even while shut-down runs
// deleteInstance. So the object that getInstance hands out is never freed: deleteInstance
// deletes every pack and forgets the current and fallback packs, which leaves exactly what a
// newly created Languages would be, and a late _get on a pointer taken earlier returns the key
// instead of touching freed memory.
class Languages
{
public:
    struct PackIdentity
    {
        juce::String culture;
        juce::String name;
        juce::String localName;
        juce::String guid;
    };

    // The process's Languages, created empty on first use; safe from any thread.
    static Languages* getInstance();

    // Deletes every registered pack; lookups then return their keys until packs are added again.
    static void deleteInstance();

    // Parses `size` bytes of pack text (ending early at a zero byte among them) and appends the
    // pack; with setAsCurrent it becomes the current and the fallback pack. Throws what
    // LanguagePack::parse throws, std::invalid_argument for a negative size; nothing is added then.
    void addLanguage(const char* text, int size, bool setAsCurrent);

    // The current pack's text for key, or key itself when that pack lacks it (there is no
    // falling back to another pack) or no pack is registered.
    juce::String _get(const juce::String& key);

    // The registered packs in registration order, and the index of the current one (-1: none).
    std::vector<PackIdentity> getPackIdentities();
    int getCurrentPackIndex();

private:
    Languages() = default;
    ~Languages() = delete;

    void removeAllPacks();
    const LanguagePack* packForLookup() const;

    juce::CriticalSection lock;
    std::vector<std::unique_ptr<LanguagePack>> packs;
    const LanguagePack* currentPack = nullptr;
    const LanguagePack* fallbackPack = nullptr;
};
