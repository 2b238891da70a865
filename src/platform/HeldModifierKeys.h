#pragma once

// The modifier keys the user holds down right now, anywhere on the desktop, whichever program
// has the keyboard focus. The browser listener reads it to see whether the bypass key is held
// while the browser hands over a download.
class HeldModifierKeys
{
public:
    // Bit flags. Command is its own key here (the Super key on Linux), never an alias of Ctrl.
    enum Key
    {
        shift = 1 << 0,
        ctrl = 1 << 1,
        alt = 1 << 2,
        command = 1 << 3
    };

    virtual ~HeldModifierKeys() = default;

    // The Key flags of the keys held now; 0 when none is held or the state cannot be read.
    virtual int getHeldKeys() = 0;

    bool isHeld(Key key) { return (getHeldKeys() & key) != 0; }
};
