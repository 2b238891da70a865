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
}

TerminationSignals::TerminationSignals(std::function<void()> callback) : onRequest(std::move(callback))
{
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0)
    {
        juce::Logger::writeToLog("Cannot watch for termination signals: no pipe");
        return;
    }
    readFd = fds[0];
    signalWriteFd.store(fds[1]);

    juce::LinuxEventLoop::registerFdCallback(readFd, [this](int) { drain(); });

    struct sigaction action {};
    action.sa_handler = writeSignalByte;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (const int signalNumber : handledSignals)
        ::sigaction(signalNumber, &action, nullptr);
}

TerminationSignals::~TerminationSignals()
{
    if (readFd < 0)
        return;

    struct sigaction action {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    for (const int signalNumber : handledSignals)
        ::sigaction(signalNumber, &action, nullptr);

    juce::LinuxEventLoop::unregisterFdCallback(readFd);
    ::close(signalWriteFd.exchange(-1));
    ::close(readFd);
}

void TerminationSignals::drain()
{
    char buffer[64];
    bool requested = false;
    while (::read(readFd, buffer, sizeof(buffer)) > 0)
        requested = true;
    if (requested && onRequest)
        onRequest();
}
