#pragma once

#include <juce_core/juce_core.h>

// A store of small secrets (generic passwords) identified by a service and an account name,
// in the manner of the macOS key chain. Implementations never throw: every failure is reported
// through the return value.
//
// Note for implementers: assign MemoryBlocks by copy construction (data = juce::MemoryBlock(other));
// JUCE's copy assignment passes null pointers to memcpy when the block is empty.
class KeyStore
{
public:
    enum class FindResult
    {
        found,    // the item exists; its data was handed back (possibly empty)
        notFound, // there is no item for this service and account
        failed    // the store could not be read; nothing is known about the item
    };

    virtual ~KeyStore() = default;

    // Looks up the item of service and account. Only when the answer is found is data set to
    // the item's bytes; otherwise data is left as it was.
    virtual FindResult find(const juce::String& service, const juce::String& account,
                            juce::MemoryBlock& data) = 0;

    // Adds a new item. Fails (false) when the item already exists or the store cannot be written.
    virtual bool add(const juce::String& service, const juce::String& account,
                     const juce::MemoryBlock& data) = 0;

    // Replaces the data of an existing item. Fails (false) when there is no such item or the
    // store cannot be written.
    virtual bool replaceData(const juce::String& service, const juce::String& account,
                             const juce::MemoryBlock& data) = 0;
};
