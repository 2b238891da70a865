#pragma once

#include "HeldModifierKeys.h"

#include <atomic>

// Held modifier keys for tests: whatever setHeldKeys last set, readable from any thread.
class FakeHeldModifierKeys : public HeldModifierKeys
{
public:
    void setHeldKeys(int keys) { heldKeys = keys; }
    int getHeldKeys() override { return heldKeys; }

private:
    std::atomic<int> heldKeys { 0 };
};
