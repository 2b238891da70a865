#include "ControlCharacters.h"

bool ControlCharacters::isControl(juce::juce_wchar c)
{
    return c < 0x20 || (c >= 0x7f && c < 0xa0);
}
