#include "MessageLoopQuit.h"

#include <juce_events/juce_events.h>

#include <sys/eventfd.h>
#include <unistd.h>

#include <cstdint>

MessageLoopQuit::~MessageLoopQuit()
{
    if (wakeFd < 0)
        return;
    juce::LinuxEventLoop::unregisterFdCallback(wakeFd);
    ::close(wakeFd);
}

void MessageLoopQuit::request()
{
    // Watched before the quit is posted, while the loop still takes changes of what it watches.
    watchWakeDescriptor();
    juce::JUCEApplicationBase::quit();
    if (wakeFd >= 0)
    {
        const std::uint64_t one = 1;
        [[maybe_unused]] const auto written = ::write(wakeFd, &one, sizeof(one));
    }
}

void MessageLoopQuit::watchWakeDescriptor()
{
    if (wakeFd >= 0)
        return;
    // Made here rather than in the constructor: the loop may not exist yet when the owner is built.
    wakeFd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (wakeFd < 0)
        return;
    juce::LinuxEventLoop::registerFdCallback(wakeFd, [](int fd) {
        std::uint64_t count = 0;
        [[maybe_unused]] const auto read = ::read(fd, &count, sizeof(count));
    });
}
