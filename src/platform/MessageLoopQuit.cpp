#include "MessageLoopQuit.h"

#include <juce_events/juce_events.h>

MessageLoopQuit::~MessageLoopQuit()
{
    if (waker != nullptr && waker->isValid())
        juce::LinuxEventLoop::unregisterFdCallback(waker->getDescriptor());
}

void MessageLoopQuit::request()
{
    // Watched before the quit is posted, while the loop still takes changes of what it watches.
    watchWakeDescriptor();
    juce::JUCEApplicationBase::quit();
    waker->wake();
}

void MessageLoopQuit::watchWakeDescriptor()
{
    if (waker != nullptr)
        return;
    // Made here rather than in the constructor: the loop may not exist yet when the owner is built.
    waker = std::make_unique<EventFdWaker>();
    if (! waker->isValid())
        return;
    juce::LinuxEventLoop::registerFdCallback(waker->getDescriptor(), [wakerToDrain = waker.get()](int) {
        wakerToDrain->takeWake();
    });
}
