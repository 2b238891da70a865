#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>
#include <functional>
#include <mutex>

// The list's order as it is stored: the download ids in list order, joined by ",".
//
// An order is copied under the manager's lock, where it takes a ticket, and written after the
// lock is let go, so that the views never wait for the disk. Writes may then come from several
// threads in any order; one whose ticket is older than the last written is dropped, so an order
// taken earlier never overwrites a later one. takeTicket needs the manager's lock; write and
// load may be called from any thread.
class StoredOrder
{
public:
    using Read = std::function<juce::String()>;
    // May throw; the write then leaves the stored order as it was.
    using Write = std::function<void(const juce::String&)>;

    StoredOrder(Read read, Write write);

    // The stored ids, in their order.
    juce::StringArray load() const;

    std::uint64_t takeTicket() { return ++ticketsTaken; }

    // Writes ids unless an order with a later ticket was written already. A failure reaches the
    // caller.
    void write(const juce::StringArray& ids, std::uint64_t ticket);

    // The same, but a failure is logged: the next change of the order writes it again.
    void writeLogged(const juce::StringArray& ids, std::uint64_t ticket);

private:
    const Read read;
    const Write store;
    std::uint64_t ticketsTaken = 0; // under the manager's lock

    std::mutex writeLock;
    std::uint64_t lastWritten = 0; // under writeLock

    JUCE_DECLARE_NON_COPYABLE(StoredOrder)
};
