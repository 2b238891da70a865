#pragma once

#include "KeyStore.h"

#include <vector>

// The key store of this user on Linux: one small file, private to the user, holding every item
// as JSON with base-64 data. The folder is created with mode 0700 and the file with mode 0600;
// every change is written to a temporary file in the same folder and renamed over the old file,
// so a crash or a full disk never leaves a half-written store behind.
class FileKeyStore : public KeyStore
{
public:
    // The store of the current user: ~/.local/share/kel/keychain.
    FileKeyStore();
    explicit FileKeyStore(juce::File storeFile);

    static juce::File getDefaultFile();
    const juce::File& getFile() const { return file; }

    FindResult find(const juce::String& service, const juce::String& account,
                    juce::MemoryBlock& data) override;
    bool add(const juce::String& service, const juce::String& account,
             const juce::MemoryBlock& data) override;
    bool replaceData(const juce::String& service, const juce::String& account,
                     const juce::MemoryBlock& data) override;

private:
    struct Item
    {
        juce::String service;
        juce::String account;
        juce::MemoryBlock data;
    };

    enum class LoadResult { loaded, missing, failed };

    LoadResult load(std::vector<Item>& items) const;
    bool save(const std::vector<Item>& items) const;
    bool makePrivateFolder() const;
    bool writeAtomically(const juce::String& text) const;
    static Item* findItem(std::vector<Item>& items, const juce::String& service,
                          const juce::String& account);

    juce::File file;
};
