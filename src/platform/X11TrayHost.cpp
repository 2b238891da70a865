#include "X11TrayHost.h"

#include "XEmbedTrayIcon.h"

std::unique_ptr<TrayIcon> X11TrayHost::createIcon(const juce::Image& picture, const juce::String& title)
{
    return std::make_unique<XEmbedTrayIcon>(picture, title);
}

TrayHost& TrayHost::system()
{
    static X11TrayHost host;
    return host;
}
