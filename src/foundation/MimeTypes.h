#pragma once

#include <juce_core/juce_core.h>

// Turns a server's content type into the extension of a file name.
class MimeTypes
{
public:
    // The extension for mimeType, or the empty text when the type is unknown. The type must
    // match a key exactly: nothing is trimmed, case-folded or cut at a ";", so a content type
    // that carries parameters is unknown.
    static juce::String getExtensionFromMimeType(juce::String mimeType);
};
