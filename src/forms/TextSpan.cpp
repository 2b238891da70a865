#include "TextSpan.h"

#include "FontFallback.h"

namespace
{
constexpr juce::uint8 disabledAlpha = 0x7f;
}

TextSpan::TextSpan()
{
    setInterceptsMouseClicks(false, false);
}

void TextSpan::paint(juce::Graphics& g)
{
    g.setFont(FontFallback::fontFor(font, text));
    g.setColour(isEnabled() ? colour : colour.withAlpha(disabledAlpha));
    g.drawText(text, getLocalBounds(), justification, true);
}

void TextSpan::enablementChanged()
{
    repaint();
}
