#include "DbTestFixture.h"
#include "LogCapture.h"
#include "SecretCipher.h"

#include <juce_cryptography/juce_cryptography.h>

namespace
{
const juce::String hexKey = "0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef";

juce::String utf8(const char* bytes)
{
    return juce::String::fromUTF8(bytes);
}

// A text of exactly byteCount UTF-8 bytes, cycling through characters of one to four bytes.
juce::String mixedText(int byteCount)
{
    const char* pieces[] = { "a", "\xc3\xa9", "\xe2\x82\xac", "\xf0\x9f\x98\x80", " ", "\xd0\x96" };
    std::string text;
    for (size_t i = 0; static_cast<int>(text.size()) < byteCount; ++i)
    {
        const std::string piece = pieces[i % std::size(pieces)];
        text += static_cast<int>(text.size() + piece.size()) <= byteCount ? piece : std::string("a");
    }
    return juce::String::fromUTF8(text.data(), static_cast<int>(text.size()));
}

// Deciphers a stored form by hand, to look at the plain block itself.
juce::MemoryBlock plainBlockOf(const juce::String& stored, const juce::String& key)
{
    juce::MemoryBlock block;
    block.fromBase64Encoding(stored);
    const juce::BlowFish cipher(key.toRawUTF8(), static_cast<int>(key.getNumBytesAsUTF8()));
    auto* bytes = static_cast<juce::uint8*>(block.getData());
    for (size_t offset = 0; offset + 8 <= block.getSize(); offset += 8)
    {
        auto left = juce::ByteOrder::littleEndianInt(bytes + offset);
        auto right = juce::ByteOrder::littleEndianInt(bytes + offset + 4);
        cipher.decrypt(left, right);
        for (int i = 0; i < 4; ++i)
        {
            bytes[offset + i] = static_cast<juce::uint8>(left >> (8 * i));
            bytes[offset + 4 + i] = static_cast<juce::uint8>(right >> (8 * i));
        }
    }
    return block;
}

// Enciphers a hand-made plain block, to make stored forms the system itself never writes.
juce::String storedFormOf(juce::MemoryBlock block, const juce::String& key)
{
    const juce::BlowFish cipher(key.toRawUTF8(), static_cast<int>(key.getNumBytesAsUTF8()));
    auto* bytes = static_cast<juce::uint8*>(block.getData());
    for (size_t offset = 0; offset + 8 <= block.getSize(); offset += 8)
    {
        auto left = juce::ByteOrder::littleEndianInt(bytes + offset);
        auto right = juce::ByteOrder::littleEndianInt(bytes + offset + 4);
        cipher.encrypt(left, right);
        for (int i = 0; i < 4; ++i)
        {
            bytes[offset + i] = static_cast<juce::uint8>(left >> (8 * i));
            bytes[offset + 4 + i] = static_cast<juce::uint8>(right >> (8 * i));
        }
    }
    return block.toBase64Encoding();
}

juce::MemoryBlock blockWith(const char* text, std::initializer_list<juce::uint8> lastEight)
{
    juce::MemoryBlock block(40, true);
    block.copyFrom(text, 0, std::strlen(text));
    size_t at = 32;
    for (const auto byte : lastEight)
        block[at++] = static_cast<char>(byte);
    return block;
}

class DbEncryptionTest : public DbTestFixture
{
protected:
    DbEncryptionTest() { db.encryptionKey = hexKey; }
    Db& db = *Db::getInstance();
};
} // namespace

TEST_F(DbEncryptionTest, MatchesBlowfishVectorsComputedElsewhere)
{
    // Expected texts come from OpenSSL's Blowfish over the same blocks, words taken little-endian,
    // written in the memory-block base-64 form.
    EXPECT_EQ(juce::MemoryBlock("abc", 3).toBase64Encoding(), "3.gI1X");

    struct Case { juce::String key; juce::String text; juce::String stored; };
    const Case cases[] = {
        { hexKey, "abc", "40.mFWBcd.8QkQtPMw800KaSmKTSbec8x1z4B0D2WWurMsKthe8RtyPt." },
        { hexKey, utf8("p\xc3\xa4ssw\xc3\xb6rd \xe2\x82\xac"), "40.ksw1fciRi3G4phvLboJ.FkKTSbec8x1z4B0D2WWurMsKthe8RtyPt." },
        { "short", "abc", "40.TZibpy.Sj3KyDSTLDjQI8yLwDECAYTR+LSLQwPPFkzOsbjhdjcBINB" },
    };
    for (const auto& c : cases)
    {
        db.encryptionKey = c.key;
        EXPECT_EQ(db.encrypt(c.text), c.stored) << c.text;
        EXPECT_EQ(db.decrypt(c.stored), c.text) << c.stored;
    }
}

TEST_F(DbEncryptionTest, BlockSizeFollowsTheUtf8Length)
{
    struct Case { int bytes; const char* count; int characters; };
    const Case cases[] = { { 1, "40", 54 },   { 21, "40", 54 },   { 22, "72", 96 },  { 42, "72", 96 },
                           { 43, "104", 139 }, { 63, "104", 139 }, { 64, "136", 182 }, { 85, "136", 182 } };
    for (const auto& c : cases)
    {
        const auto stored = db.encrypt(juce::String::repeatedString("x", c.bytes));
        EXPECT_EQ(stored.upToFirstOccurrenceOf(".", false, false), c.count) << c.bytes;
        EXPECT_EQ(stored.fromFirstOccurrenceOf(".", false, false).length(), c.characters) << c.bytes;
    }
    const auto elevenTwoByteCharacters = juce::String::repeatedString(utf8("\xc3\xa9"), 11);
    EXPECT_TRUE(db.encrypt(elevenTwoByteCharacters).startsWith("72.")) << "the length counts bytes";
}

TEST_F(DbEncryptionTest, PlainBlockIsTextZeroFillerAndPadding)
{
    for (const int bytes : { 1, 21, 22, 100 })
    {
        const auto text = mixedText(bytes);
        const auto block = plainBlockOf(db.encrypt(text), hexKey);
        const auto* data = static_cast<const juce::uint8*>(block.getData());
        const auto size = static_cast<int>(block.getSize());

        EXPECT_EQ(std::memcmp(data, text.toRawUTF8(), static_cast<size_t>(bytes)), 0);
        for (int i = bytes; i < size - 8; ++i)
            ASSERT_EQ(data[i], 0) << "byte " << i << " of a " << bytes << "-byte text";
        for (int i = size - 8; i < size; ++i)
            EXPECT_EQ(data[i], 8);
    }
}

TEST_F(DbEncryptionTest, EveryTextComesBackUnderEveryKey)
{
    for (const auto& key : { hexKey, SecretCipher::makeKey(), juce::String("k"), juce::String::repeatedString("long", 40) })
    {
        db.encryptionKey = key;
        for (int bytes = 0; bytes <= 200; ++bytes)
        {
            const auto text = mixedText(bytes);
            ASSERT_EQ(text.getNumBytesAsUTF8(), static_cast<size_t>(bytes));
            const auto stored = db.encrypt(text);
            ASSERT_EQ(db.decrypt(stored), text) << bytes << " bytes under key " << key;
            ASSERT_EQ(stored.isEmpty(), bytes == 0);
            if (bytes >= 3)
            {
                ASSERT_FALSE(stored.contains(text)) << "the text shows through";
            }
        }
    }
}

TEST_F(DbEncryptionTest, MalformedStoredFormsReadAsEmpty)
{
    const auto good = db.encrypt("secret");
    const auto afterDot = good.fromFirstOccurrenceOf(".", false, false);
    const juce::String malformed[] = {
        "no dot here",
        ".",
        "0." + afterDot,
        "7." + afterDot,                                  // not a multiple of 8
        "44." + afterDot,                                 // not a multiple of 8
        "-8." + afterDot,                                 // negative
        "-40." + afterDot,
        "48." + afterDot,                                 // more bytes than the characters carry
        "2147483640." + afterDot,                         // would allocate gigabytes
        "99999999999999999999." + afterDot,               // would overflow
        "40.",
        " 40." + afterDot,
        "+40." + afterDot,
        "4 0." + afterDot,
        "40." + afterDot.dropLastCharacters(2),           // truncated
        "40." + juce::String::repeatedString("\xff", 54), // nothing the alphabet knows
    };
    for (const auto& stored : malformed)
        EXPECT_EQ(db.decrypt(stored), "") << stored;

    EXPECT_EQ(db.decrypt("40." + afterDot), "secret") << "the good form itself still reads";
    EXPECT_EQ(db.decrypt(good + "~~~"), "secret") << "characters outside the alphabet's range are skipped";
}

TEST_F(DbEncryptionTest, ACountBeyondTheCharactersIsRefusedEvenWhenTheRestWouldRead)
{
    // Under this key an all-zero group deciphers to a valid padding byte, so a count of 48 over the
    // characters of a 40-byte block would read "secret" if the count were trusted.
    juce::String key;
    for (int attempt = 0; key.isEmpty(); ++attempt)
    {
        const auto candidate = "key" + juce::String(attempt);
        const juce::BlowFish cipher(candidate.toRawUTF8(), static_cast<int>(candidate.getNumBytesAsUTF8()));
        juce::uint32 left = 0, right = 0;
        cipher.decrypt(left, right);
        if (const auto last = right >> 24; last >= 1 && last <= 8)
            key = candidate;
    }
    db.encryptionKey = key;
    const auto stored = db.encrypt("secret");
    ASSERT_TRUE(stored.startsWith("40."));

    EXPECT_EQ(db.decrypt(stored), "secret");
    EXPECT_EQ(db.decrypt("48" + stored.fromFirstOccurrenceOf("40", false, false)), "");
}

TEST_F(DbEncryptionTest, OnlyTheLastPaddingByteIsChecked)
{
    struct Case { std::initializer_list<juce::uint8> lastEight; const char* expected; };
    const Case cases[] = {
        { { 8, 8, 8, 8, 8, 8, 8, 8 }, "hi" },
        { { 1, 2, 3, 4, 5, 6, 7, 3 }, "hi" },
        { { 0, 0, 0, 0, 0, 0, 0, 1 }, "hi" },
        { { 8, 8, 8, 8, 8, 8, 8, 0 }, "" },
        { { 8, 8, 8, 8, 8, 8, 8, 9 }, "" },
        { { 8, 8, 8, 8, 8, 8, 8, 255 }, "" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(db.decrypt(storedFormOf(blockWith("hi", c.lastEight), hexKey)), c.expected);

    EXPECT_EQ(db.decrypt(storedFormOf(blockWith("", { 8, 8, 8, 8, 8, 8, 8, 8 }), hexKey)), "");
    EXPECT_EQ(db.decrypt(storedFormOf(blockWith("\xff\xfe no UTF-8", { 8, 8, 8, 8, 8, 8, 8, 8 }), hexKey)), "");
}

TEST_F(DbEncryptionTest, AnotherKeyNeverGivesTheTextBack)
{
    const auto stored = db.encrypt("my password");
    db.encryptionKey = "ffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffff";
    EXPECT_NE(db.decrypt(stored), "my password");
}

TEST_F(DbEncryptionTest, AnEmptyKeyIsRefusedAndLoggedOnce)
{
    const auto stored = db.encrypt("secret");
    Db::deleteInstance();
    auto& fresh = *Db::getInstance();
    ASSERT_TRUE(fresh.encryptionKey.isEmpty());

    LogCapture log;
    EXPECT_EQ(fresh.encrypt("secret"), "");
    EXPECT_EQ(fresh.decrypt(stored), "");
    EXPECT_EQ(fresh.encrypt("again"), "");
    EXPECT_EQ(fresh.encrypt(""), "");
    EXPECT_EQ(log.getLines().size(), 1);
    EXPECT_TRUE(log.getLines()[0].contains("key"));
    EXPECT_EQ(SecretCipher::encrypt("secret", {}), "");
}

TEST(SecretCipher, NewKeysAreTwoRandomVersion4Uuids)
{
    const auto first = SecretCipher::makeKey();
    const auto second = SecretCipher::makeKey();
    EXPECT_NE(first, second);
    for (const auto& key : { first, second })
    {
        ASSERT_EQ(key.length(), 64);
        EXPECT_TRUE(key.containsOnly("0123456789abcdef")) << key;
        for (const int uuid : { 0, 32 })
        {
            EXPECT_EQ(key[uuid + 12], '4') << key;
            EXPECT_TRUE(juce::String("89ab").containsChar(key[uuid + 16])) << key;
        }
    }
}
