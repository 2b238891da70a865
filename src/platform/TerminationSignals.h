#pragma once

#include <functional>

// Turns the desktop's request to end the program (SIGTERM, or SIGHUP when the session ends) into a
// call on the message thread. The signal handler only writes a byte to a pipe; the message loop
// reads it. One object at a time; destroying it restores the default handlers.
class TerminationSignals
{
public:
    explicit TerminationSignals(std::function<void()> onRequest);
    ~TerminationSignals();

    TerminationSignals(const TerminationSignals&) = delete;
    TerminationSignals& operator=(const TerminationSignals&) = delete;

private:
    void drain();

    std::function<void()> onRequest;
    int readFd = -1;
};
