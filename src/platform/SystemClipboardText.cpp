#include "SystemClipboardText.h"

#include "ClipboardReader.h"
#include "X11FrameworkDisplay.h"

// The framework's X11 declarations (its window system and display lock) are needed to tell
// whether this program owns the clipboard and to hand its text over at once.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include <juce_gui_basics/juce_gui_basics.h>

namespace juce
{
// The framework's hidden window that owns the selections this program sets and answers for
// them. Its own clipboard read compares the owner with it in the same way.
extern ::Window juce_messageWindowHandle;
}

namespace
{
juce::String readOwnClipboard()
{
    auto* windowSystem = juce::XWindowSystem::getInstanceWithoutCreating();
    return windowSystem != nullptr ? windowSystem->getLocalClipboardContent() : juce::String();
}

unsigned long ownClipboardWindow()
{
    return juce::XWindowSystem::getInstanceWithoutCreating() != nullptr ? juce::juce_messageWindowHandle : None;
}
}

SystemClipboardText::SystemClipboardText(juce::String displayNameToUse, int readTimeout)
    : displayName(std::move(displayNameToUse)), readTimeoutMilliseconds(readTimeout)
{
}

SystemClipboardText::~SystemClipboardText() = default;

ClipboardReader& SystemClipboardText::getReader()
{
    if (reader == nullptr)
        reader = std::make_unique<ClipboardReader>(displayName, readTimeoutMilliseconds, readOwnClipboard);
    return *reader;
}

void SystemClipboardText::setText(const juce::String& text)
{
    juce::SystemClipboard::copyTextToClipboard(text);

    // The framework's claim on the selections waits in its output buffer; sending it now lets
    // every reader see the new owner at once.
    X11FrameworkDisplay::use([](Display* display) { XSync(display, False); });
}

void SystemClipboardText::readText(TextCallback onText)
{
    getReader().read(std::move(onText), ownClipboardWindow());
}

juce::uint64 SystemClipboardText::getChangeCount()
{
    return getReader().getChangeCount();
}

void SystemClipboardText::setChangeListener(std::function<void()> onChange)
{
    getReader().setChangeListener(std::move(onChange));
}

ClipboardText& ClipboardText::system()
{
    static SystemClipboardText clipboard;
    return clipboard;
}
