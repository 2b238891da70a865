#pragma once

#include "TrayHost.h"

class X11TrayHost : public TrayHost
{
public:
    std::unique_ptr<TrayIcon> createIcon(const juce::Image& picture, const juce::String& title) override;
};
