#include "Utf8Text.h"

#include <cstring>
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

// The byte that the two hexadecimal digits at `start` stand for, or -1 when there are no two.
int escapedByteAt(const std::string& text, size_t start)
{
    if (start + 2 > text.size())
        return -1;
    const auto high = juce::CharacterFunctions::getHexDigitValue(static_cast<unsigned char>(text[start]));
    const auto low = juce::CharacterFunctions::getHexDigitValue(static_cast<unsigned char>(text[start + 1]));
    return high < 0 || low < 0 ? -1 : (high << 4) | low;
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

bool Utf8Text::isWellFormed(const char* data, size_t size)
{
    const auto* bytes = reinterpret_cast<const unsigned char*>(data);
    for (size_t i = 0; i < size;)
    {
        const auto length = sequenceLength(bytes + i, size - i);
        if (length == 0)
            return false;
        i += length;
    }
    return true;
}

juce::String Utf8Text::fromCString(const char* text)
{
    return text == nullptr ? juce::String() : fromBytes(text, std::strlen(text));
}

juce::String Utf8Text::fromPercentEncoded(const juce::String& text)
{
    const std::string encoded = text.toStdString();
    std::string decoded;
    decoded.reserve(encoded.size());
    for (size_t i = 0; i < encoded.size(); ++i)
    {
        const int byte = encoded[i] == '%' ? escapedByteAt(encoded, i + 1) : -1;
        if (byte < 0)
            decoded += encoded[i];
        else
        {
            decoded += static_cast<char>(byte);
            i += 2;
        }
    }
    return fromBytes(decoded);
}
