#pragma once

#include <functional>

// Turns the desktop's request to end the program (SIGTERM, or SIGHUP when the session ends) into a
// call on the message thread. The signal handler only writes a byte to a pipe; the message loop
// reads it. One object at a time.
class TerminationSignals
{
public:
    // What the signals do once the object is gone.
    enum class Afterwards
    {
        defaultAction, // they end the process again
        absorbed       // they are swallowed: the process is ending and must end with its own status
    };

    explicit TerminationSignals(std::function<void()> onRequest, Afterwards afterwards = Afterwards::defaultAction);
    ~TerminationSignals();

    TerminationSignals(const TerminationSignals&) = delete;
    TerminationSignals& operator=(const TerminationSignals&) = delete;

private:
    void drain();

    std::function<void()> onRequest;
    const Afterwards afterwards;
    int readFd = -1;
};
