#include "X11TextProperty.h"

#include "Utf8Text.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <memory>

namespace
{
juce::String fromLatin1(const char* bytes, size_t size)
{
    juce::String text;
    text.preallocateBytes(size * 2);
    for (size_t index = 0; index < size && bytes[index] != 0; ++index)
        text += static_cast<juce::juce_wchar>(static_cast<unsigned char>(bytes[index]));
    return text;
}
}

X11TextProperty::Reading X11TextProperty::read(Display* display, unsigned long window, unsigned long property)
{
    Atom type = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long bytesAfter = 0;
    unsigned char* data = nullptr;
    const auto status = XGetWindowProperty(display, window, property, 0, maxBytes / 4, False, AnyPropertyType,
                                           &type, &format, &count, &bytesAfter, &data);
    const std::unique_ptr<unsigned char, decltype(&XFree)> owned(data, XFree);
    if (status != Success || type == None)
        return {};
    // Xlib caches interned atoms: this asks the server once.
    if (bytesAfter > 0 || type == XInternAtom(display, "INCR", False))
        return { Outcome::tooLarge, {} };
    if (data == nullptr || format != 8)
        return {};

    auto text = decode(type, reinterpret_cast<const char*>(data), count);
    if (! text.has_value())
        return { Outcome::notUtf8, {} };
    return { Outcome::text, std::move(*text) };
}

std::optional<juce::String> X11TextProperty::decode(unsigned long type, const char* bytes, size_t size)
{
    if (type == XA_STRING)
        return fromLatin1(bytes, size);
    if (! Utf8Text::isWellFormed(bytes, size))
        return std::nullopt;
    return Utf8Text::fromBytes(bytes, size);
}
