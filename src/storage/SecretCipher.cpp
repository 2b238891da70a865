#include "SecretCipher.h"

#include "Utf8Text.h"

#include <juce_cryptography/juce_cryptography.h>

#include <algorithm>
#include <cerrno>
#include <sys/random.h>

namespace
{
constexpr size_t groupSize = 8;
constexpr juce::uint8 paddingValue = 8;
constexpr size_t largestSlack = 1024 * 1024;

// Characters of the memory-block base-64 alphabet range ('+' to 'z'); each carries 6 bits.
bool carriesBits(juce::juce_wchar c)
{
    return c >= '+' && c <= 'z';
}

void writeLittleEndian(juce::uint8* bytes, juce::uint32 word)
{
    for (int i = 0; i < 4; ++i)
        bytes[i] = static_cast<juce::uint8>(word >> (8 * i));
}
} // namespace

juce::String SecretCipher::encrypt(const juce::String& text, const juce::String& key)
{
    if (text.isEmpty() || key.isEmpty())
        return {};

    const auto textBytes = text.getNumBytesAsUTF8();
    const auto reserved = reservedSize(textBytes);
    // The filler between the text's zero byte and the padding is zero, never leftover memory.
    juce::MemoryBlock block(reserved + groupSize, true);
    block.copyFrom(text.toRawUTF8(), 0, textBytes);
    std::fill_n(static_cast<juce::uint8*>(block.getData()) + reserved, groupSize, paddingValue);

    applyCipher(block, key, true);
    return block.toBase64Encoding();
}

juce::String SecretCipher::decrypt(const juce::String& stored, const juce::String& key)
{
    juce::MemoryBlock block;
    if (stored.isEmpty() || key.isEmpty() || ! readStoredBlock(stored, block))
        return {};

    applyCipher(block, key, false);
    const auto* bytes = static_cast<const char*>(block.getData());
    const auto size = block.getSize();
    const auto padding = static_cast<juce::uint8>(bytes[size - 1]);
    if (padding == 0 || padding > paddingValue)
        return {};

    const auto* end = std::find(bytes, bytes + (size - padding), '\0');
    const auto textBytes = static_cast<size_t>(end - bytes);
    // A block deciphered under the wrong key is noise; noise that is not UTF-8 reads as nothing.
    if (! Utf8Text::isWellFormed(bytes, textBytes))
        return {};
    return Utf8Text::fromBytes(bytes, textBytes);
}

juce::String SecretCipher::makeKey()
{
    juce::uint8 bytes[32];
    size_t filled = 0;
    while (filled < sizeof(bytes))
    {
        const auto got = ::getrandom(bytes + filled, sizeof(bytes) - filled, 0);
        if (got < 0)
        {
            if (errno == EINTR)
                continue;
            return {};
        }
        filled += static_cast<size_t>(got);
    }

    // Each half reads as a version-4 UUID of the RFC 4122 variant, the form keys have always had.
    for (size_t uuid = 0; uuid < sizeof(bytes); uuid += 16)
    {
        bytes[uuid + 6] = static_cast<juce::uint8>((bytes[uuid + 6] & 0x0f) | 0x40);
        bytes[uuid + 8] = static_cast<juce::uint8>((bytes[uuid + 8] & 0x3f) | 0x80);
    }
    return juce::String::toHexString(bytes, sizeof(bytes), 0);
}

size_t SecretCipher::reservedSize(size_t textBytes)
{
    return (textBytes + std::min(textBytes / 2, largestSlack) + 32) / 32 * 32;
}

bool SecretCipher::readStoredBlock(const juce::String& stored, juce::MemoryBlock& block)
{
    const int dot = stored.indexOfChar('.');
    const auto countText = stored.substring(0, dot);
    if (dot <= 0 || dot > 10 || ! countText.containsOnly("0123456789"))
        return false;

    // The count is checked before anything is allocated: a damaged count must not ask for more
    // than the characters after the dot can fill, nor for a block the cipher cannot take.
    const auto count = countText.getLargeIntValue();
    if (count < static_cast<juce::int64>(groupSize) || count % static_cast<juce::int64>(groupSize) != 0)
        return false;

    juce::int64 carriedBits = 0;
    for (auto c = stored.getCharPointer() + (dot + 1); ! c.isEmpty();)
        if (carriesBits(c.getAndAdvance()))
            carriedBits += 6;
    if (count * 8 > carriedBits)
        return false;

    return block.fromBase64Encoding(stored) && block.getSize() == static_cast<size_t>(count);
}

void SecretCipher::applyCipher(juce::MemoryBlock& block, const juce::String& key, bool encrypting)
{
    const juce::BlowFish cipher(key.toRawUTF8(), static_cast<int>(key.getNumBytesAsUTF8()));
    auto* bytes = static_cast<juce::uint8*>(block.getData());
    for (size_t offset = 0; offset + groupSize <= block.getSize(); offset += groupSize)
    {
        auto left = juce::ByteOrder::littleEndianInt(bytes + offset);
        auto right = juce::ByteOrder::littleEndianInt(bytes + offset + 4);
        if (encrypting)
            cipher.encrypt(left, right);
        else
            cipher.decrypt(left, right);
        writeLittleEndian(bytes + offset, left);
        writeLittleEndian(bytes + offset + 4, right);
    }
}
