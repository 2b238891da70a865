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

void FakeFileOpener::setSucceeds(bool shouldSucceed)
{
    const std::lock_guard<std::mutex> guard(lock);
    succeeds = shouldSucceed;
}
