#pragma once

#include "FileOpener.h"

#include <mutex>

// A file opener for tests: records what it was asked to open or reveal and answers as told.
class FakeFileOpener : public FileOpener
{
public:
    bool openFile(const juce::File& file) override;
    bool revealFile(const juce::File& file) override;
    // Records every address asked for; one that isWebAddress refuses is refused here too.
    bool openWebAddress(const juce::String& url) override;

    juce::Array<juce::File> getOpened() const;
    juce::Array<juce::File> getRevealed() const;
    juce::StringArray getWebAddresses() const;

    // The answer of every later call.
    void setSucceeds(bool succeeds);

private:
    mutable std::mutex lock;
    juce::Array<juce::File> opened;
    juce::Array<juce::File> revealed;
    juce::StringArray webAddresses;
    bool succeeds = true;
};
