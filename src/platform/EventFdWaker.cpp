#include "EventFdWaker.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cstdint>

EventFdWaker::EventFdWaker()
    : descriptor(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK))
{
}

EventFdWaker::~EventFdWaker()
{
    if (isValid())
        ::close(descriptor);
}

void EventFdWaker::wake()
{
    if (! isValid())
        return;
    const std::uint64_t one = 1;
    [[maybe_unused]] const auto written = ::write(descriptor, &one, sizeof(one));
}

void EventFdWaker::takeWake()
{
    if (! isValid())
        return;
    std::uint64_t count = 0;
    [[maybe_unused]] const auto read = ::read(descriptor, &count, sizeof(count));
}

bool EventFdWaker::waitFor(int other, int timeoutMilliseconds)
{
    // poll passes over entries with a negative descriptor.
    pollfd sources[2] = { { other, POLLIN, 0 }, { descriptor, POLLIN, 0 } };
    if (::poll(sources, 2, timeoutMilliseconds) <= 0)
        return false;
    if ((sources[1].revents & POLLIN) != 0)
        takeWake();
    return (sources[0].revents & POLLIN) != 0;
}
