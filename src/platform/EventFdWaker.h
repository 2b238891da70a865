#pragma once

// Wakes a thread that sleeps in poll, or the message loop that watches descriptors: wake() makes
// the descriptor readable until the sleeper takes the wake back. Safe from any thread.
//
// When the system gives no descriptor, isValid() is false and wake() does nothing: the sleeper
// must then look for its reason to wake now and then on its own.
class EventFdWaker
{
public:
    EventFdWaker();
    ~EventFdWaker();

    EventFdWaker(const EventFdWaker&) = delete;
    EventFdWaker& operator=(const EventFdWaker&) = delete;

    bool isValid() const { return descriptor >= 0; }
    // For a loop that watches the descriptor itself; it calls takeWake when it is readable.
    int getDescriptor() const { return descriptor; }

    void wake();
    // Takes back every wake so far, so the next wait sleeps again.
    void takeWake();

    // Sleeps until input waits on other (-1 for none), wake() is called, or timeoutMilliseconds
    // pass (-1: no time limit). A wake is taken back. True when other has input.
    bool waitFor(int other, int timeoutMilliseconds);

private:
    const int descriptor;
};
