#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <vector>

// The pictures kel_screenshots writes: each is a named function that builds one window, dialog or
// menu from the seeded home, renders it and returns the picture (a null image means the shot
// failed). Every GUI area registers its shots from a source file of its own:
//
//     static const ShotRegistration mainWindow { "main-window.png", [] { ...; return image; } };
struct Shot
{
    juce::String fileName;
    std::function<juce::Image()> take;
};

class ShotRegistry
{
public:
    static void add(Shot shot);

    // In registration order; the order between source files is whatever the linker gives.
    static const std::vector<Shot>& all();

private:
    static std::vector<Shot>& shots();
};

struct ShotRegistration
{
    ShotRegistration(const juce::String& fileName, std::function<juce::Image()> take)
    {
        ShotRegistry::add({ fileName, std::move(take) });
    }
};
