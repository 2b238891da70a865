#pragma once

#include <juce_core/juce_core.h>

// The stored form of a secret: Blowfish (electronic code book, each 8-byte group read as two
// little-endian words) over a zero-filled block holding the text's UTF-8 bytes and a zero byte,
// rounded up to a reserved size and followed by 8 padding bytes of value 8; written as the block's
// size, a dot and JUCE's memory-block base-64 characters. Keyed with every UTF-8 byte of the key.
// No state is kept between calls, and nothing here throws.
class SecretCipher
{
public:
    // The stored form of text; the empty text for the empty text or an empty key.
    static juce::String encrypt(const juce::String& text, const juce::String& key);

    // The text that a stored form holds; the empty text for the empty text, an empty key and any
    // stored form that fails a check (damaged, hand-edited, or written under another key).
    static juce::String decrypt(const juce::String& stored, const juce::String& key);

    // A new database key: 64 lowercase hexadecimal digits, two version-4 UUIDs without hyphens made
    // from the system's cryptographic random source. The empty text when that source fails.
    static juce::String makeKey();

private:
    static size_t reservedSize(size_t textBytes);
    static bool readStoredBlock(const juce::String& stored, juce::MemoryBlock& block);
    static void applyCipher(juce::MemoryBlock& block, const juce::String& key, bool encrypting);
};
