#pragma once

#include "EventFdWaker.h"

#include <memory>

// Ends the program's message loop, and makes sure the loop notices at once.
//
// The framework's Linux loop looks at its quit flag only after it has handed out an event, and once
// a quit is posted it accepts no further message (timers included). A quit asked for in a callback
// that ran a nested loop (a modal chooser, a shot of a window) can thus leave the loop asleep with
// the flag set, until some unrelated window event arrives: the program hangs on its way out. A byte
// on a descriptor of our own, watched by the same loop, is such an event. Message thread only.
class MessageLoopQuit
{
public:
    MessageLoopQuit() = default;
    ~MessageLoopQuit();

    MessageLoopQuit(const MessageLoopQuit&) = delete;
    MessageLoopQuit& operator=(const MessageLoopQuit&) = delete;

    // Asks the loop to end (as JUCEApplicationBase::quit does) and wakes it.
    void request();

private:
    void watchWakeDescriptor();

    std::unique_ptr<EventFdWaker> waker;
};
