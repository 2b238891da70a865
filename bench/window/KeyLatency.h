#pragma once

#include <X11/Xlib.h>

#include <string>
#include <vector>

// Times what a user sees when typing: a key pressed through XTEST (as a keyboard does) until an
// area of the screen changes (the text field showing it). A program whose message thread is busy
// shows the key only when that thread is free again, so each time is how long the key waited.
class KeyLatency
{
public:
    struct Area
    {
        int x = 0, y = 0, width = 0, height = 0;
    };

    explicit KeyLatency(Area watched);
    ~KeyLatency();

    bool isOpen() const { return display != nullptr; }

    // Types each key in turn (X key names: "a", "BackSpace"), waiting for the area to change
    // after each (at most timeoutSeconds) and then intervalMilliseconds.
    void run(const std::vector<std::string>& keys, double timeoutSeconds, int intervalMilliseconds);

    // Milliseconds from each key to the change, in order; a key whose change did not come in
    // time counts with the time it waited.
    const std::vector<double>& getTimes() const { return times; }
    int getUnseen() const { return unseen; }

private:
    std::string grab() const;
    void press(const std::string& keyName);

    Display* display = nullptr;
    const Area area;
    std::vector<double> times;
    int unseen = 0;
};
