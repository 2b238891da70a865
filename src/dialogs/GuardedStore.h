#pragma once

#include <juce_core/juce_core.h>

#include <functional>

// Runs a store of a dialog (a setting, a queue, a schedule) so that a database failure never
// leaves the dialog's callback: the failure is shown to the user and the dialog carries on. The
// store itself guarantees that a failed write changes nothing.
class GuardedStore
{
public:
    // True when store returned normally; false when it raised (the message was shown).
    static bool run(const std::function<void()>& store);

    GuardedStore() = delete;
};
