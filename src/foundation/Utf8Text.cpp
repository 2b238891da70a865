#include "Utf8Text.h"

#include <string>

namespace
{
// Length of the well-formed sequence starting at data[0], or 0 when it is not one
// (overlong forms, surrogates and values above U+10FFFF included).
size_t sequenceLength(const unsigned char* data, size_t available)
{
    const unsigned char lead = data[0];
    if (lead < 0x80)
        return 1;

    size_t length = 0;
    unsigned char secondMin = 0x80, secondMax = 0xbf;
    if (lead >= 0xc2 && lead <= 0xdf)
        length = 2;
    else if (lead >= 0xe0 && lead <= 0xef)
    {
        length = 3;
        if (lead == 0xe0) secondMin = 0xa0;
        if (lead == 0xed) secondMax = 0x9f;
    }
    else if (lead >= 0xf0 && lead <= 0xf4)
    {
        length = 4;
        if (lead == 0xf0) secondMin = 0x90;
        if (lead == 0xf4) secondMax = 0x8f;
    }
    else
        return 0;

    if (length > available || data[1] < secondMin || data[1] > secondMax)
        return 0;
    for (size_t i = 2; i < length; ++i)
        if ((data[i] & 0xc0) != 0x80)
            return 0;
    return length;
}
} // namespace

juce::String Utf8Text::fromBytes(const char* data, size_t size)
{
    if (data == nullptr || size == 0)
        return {};

    const auto* bytes = reinterpret_cast<const unsigned char*>(data);
    std::string clean;
    clean.reserve(size);
    for (size_t i = 0; i < size && bytes[i] != 0;)
    {
        if (const auto length = sequenceLength(bytes + i, size - i))
        {
            clean.append(data + i, length);
            i += length;
        }
        else
        {
            clean += "\xef\xbf\xbd";
            ++i;
        }
    }
    return juce::String::fromUTF8(clean.data(), static_cast<int>(clean.size()));
}
