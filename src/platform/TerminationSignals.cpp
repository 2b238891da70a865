#include "TerminationSignals.h"

#include <juce_events/juce_events.h>

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>

namespace
{
// The write end, read by the handler: a signal handler can reach nothing but a plain global.
std::atomic<int> signalWriteFd { -1 };

constexpr int handledSignals[] = { SIGTERM, SIGHUP };

extern "C" void writeSignalByte(int)
{
    const int savedErrno = errno;
    const char byte = 1;
    const int fd = signalWriteFd.load();
    if (fd >= 0)
        [[maybe_unused]] const auto written = ::write(fd, &byte, 1);
    errno = savedErrno;
}

// The pipe is made once and kept open for the life of the process. A handler may still be writing
// on another thread while an object is destroyed; closing the write end then could let the byte
// land in whatever file is opened next under the same number.
int signalReadFd()
{
    static const int readFd = [] {
        int fds[2];
        if (::pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0)
            return -1;
        signalWriteFd.store(fds[1]);
        return fds[0];
    }();
    return readFd;
}

void setHandler(void (*handler)(int))
{
    struct sigaction action {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (const int signalNumber : handledSignals)
        ::sigaction(signalNumber, &action, nullptr);
}

// Empties the pipe; true when it held at least one request.
bool takePendingBytes(int fd)
{
    char buffer[64];
    bool any = false;
    while (::read(fd, buffer, sizeof(buffer)) > 0)
        any = true;
    return any;
}
}

TerminationSignals::TerminationSignals(std::function<void()> callback, Afterwards afterwardsToUse)
    : onRequest(std::move(callback)), afterwards(afterwardsToUse)
{
    readFd = signalReadFd();
    if (readFd < 0)
    {
        juce::Logger::writeToLog("Cannot watch for termination signals: no pipe");
        return;
    }
    // A request left over from an earlier object is not this one's.
    takePendingBytes(readFd);
    juce::LinuxEventLoop::registerFdCallback(readFd, [this](int) { drain(); });
    setHandler(writeSignalByte);
}

TerminationSignals::~TerminationSignals()
{
    if (readFd < 0)
        return;
    // An absorbing handler stays: it only writes to the pipe, which lives as long as the process
    // and which nobody reads any more (a full pipe drops the byte). Handlers are reset on exec, so
    // no program started later inherits it.
    if (afterwards == Afterwards::defaultAction)
        setHandler(SIG_DFL);
    juce::LinuxEventLoop::unregisterFdCallback(readFd);
}

void TerminationSignals::drain()
{
    if (takePendingBytes(readFd) && onRequest)
        onRequest();
}
