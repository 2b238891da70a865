#include "FakeFileOpener.h"

bool FakeFileOpener::openFile(const juce::File& file)
{
    const std::lock_guard<std::mutex> guard(lock);
    opened.add(file);
    return succeeds;
}

bool FakeFileOpener::revealFile(const juce::File& file)
{
    const std::lock_guard<std::mutex> guard(lock);
    revealed.add(file);
    return succeeds;
}

bool FakeFileOpener::openWebAddress(const juce::String& url)
{
    const std::lock_guard<std::mutex> guard(lock);
    webAddresses.add(url);
    return succeeds && isWebAddress(url);
}

juce::Array<juce::File> FakeFileOpener::getOpened() const
{
    const std::lock_guard<std::mutex> guard(lock);
    return opened;
}

juce::Array<juce::File> FakeFileOpener::getRevealed() const
{
    const std::lock_guard<std::mutex> guard(lock);
    return revealed;
}

juce::StringArray FakeFileOpener::getWebAddresses() const
{
    const std::lock_guard<std::mutex> guard(lock);
    return webAddresses;
}

void FakeFileOpener::setSucceeds(bool shouldSucceed)
{
    const std::lock_guard<std::mutex> guard(lock);
    succeeds = shouldSucceed;
}
