#pragma once

#include <juce_core/juce_core.h>

#include <unordered_set>
#include <vector>

// Download ids waiting for the manager's thread, oldest first, each at most once. Asking whether
// an id waits costs the same for one id as for ten thousand, so the thread's rules may ask for
// every download on every tick. Not locked: the manager guards it.
class PendingIds
{
public:
    // False when the id waits already.
    bool add(const juce::String& id);
    bool contains(const juce::String& id) const;
    void remove(const juce::String& id);
    bool isEmpty() const { return order.empty(); }

    // Every waiting id, oldest first; none waits afterwards.
    std::vector<juce::String> takeAll();

private:
    std::vector<juce::String> order;
    std::unordered_set<juce::String> members;
};
