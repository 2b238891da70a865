#include <gtest/gtest.h>

#include "MimeTypeTable.h"
#include "MimeTypes.h"

#include <map>
#include <set>
#include <string>
#include <vector>

TEST(MimeTypes, LooksUpExactKeysOnly)
{
    struct Case { const char* mimeType; const char* expected; };
    const Case cases[] = {
        { "image/jpeg", ".jpg" },
        { "video/mp4", ".mp4" },
        { "application/zip", ".zip" },
        { "text/html", ".html" },
        { "audio/mpeg", ".mpga" },
        { "application/vnd.lotus-1-2-3", "0.123" },
        { "application/applixware", ".aw" },      // first key
        { "x-conference/x-cooltalk", ".ice" },    // last key
        { "IMAGE/JPEG", "" },
        { "Image/jpeg", "" },
        { " image/jpeg", "" },
        { "image/jpeg ", "" },
        { "text/plain; charset=UTF-8", "" },
        { "application/zip;", "" },
        { "application/octet-stream", "" },
        { "", "" },
        { "a", "" },
        { "zzz/zzz", "" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(MimeTypes::getExtensionFromMimeType(c.mimeType), juce::String(c.expected)) << c.mimeType;
}

TEST(MimeTypes, EveryEntryIsFoundThroughTheLookup)
{
    for (auto* entry = MimeTypeTable::begin(); entry != MimeTypeTable::end(); ++entry)
        EXPECT_EQ(MimeTypes::getExtensionFromMimeType(juce::String(std::string(entry->mimeType))),
                  juce::String(std::string(entry->extension)))
            << entry->mimeType;
}

TEST(MimeTypeTable, HoldsDistinctSortedWellFormedEntries)
{
    std::set<std::string> keys;
    std::string previous;
    const std::string keyCharacters = "abcdefghijklmnopqrstuvwxyz0123456789.+-";
    const std::string extensionCharacters = "abcdefghijklmnopqrstuvwxyz0123456789_-";

    for (auto* entry = MimeTypeTable::begin(); entry != MimeTypeTable::end(); ++entry)
    {
        const std::string key(entry->mimeType);
        const std::string extension(entry->extension);
        keys.insert(key);

        EXPECT_LT(previous, key) << "the lookup bisects, so keys must ascend";
        previous = key;

        const auto slash = key.find('/');
        ASSERT_NE(slash, std::string::npos) << key;
        EXPECT_GT(slash, 0u) << key;
        EXPECT_LT(slash + 1, key.size()) << key;
        EXPECT_EQ(key.find('/', slash + 1), std::string::npos) << key;
        EXPECT_EQ(key.substr(0, slash).find_first_not_of(keyCharacters), std::string::npos) << key;
        EXPECT_EQ(key.substr(slash + 1).find_first_not_of(keyCharacters), std::string::npos) << key;

        if (key == "application/vnd.lotus-1-2-3")
        {
            EXPECT_EQ(extension, "0.123");
            continue;
        }

        ASSERT_GE(extension.size(), 2u) << key;
        EXPECT_EQ(extension[0], '.') << key;
        EXPECT_EQ(extension.substr(1).find_first_not_of(extensionCharacters), std::string::npos) << key;
    }

    EXPECT_EQ(keys.size(), 689u);
    EXPECT_EQ(static_cast<std::size_t>(MimeTypeTable::end() - MimeTypeTable::begin()), 689u);
}

TEST(MimeTypeTable, LeavesGenericAndAmbiguousTypesOut)
{
    // A name keeps its own extension or falls back to ".htm" for these.
    for (const char* absent : { "application/octet-stream", "application/x-gzip", "application/gzip",
                                "application/x-zip-compressed", "application/x-iso9660-image",
                                "application/x-xz", "text/xml", "text/javascript", "audio/mp3",
                                "audio/flac", "video/x-matroska" })
    {
        EXPECT_EQ(MimeTypes::getExtensionFromMimeType(absent), juce::String()) << absent;

        for (auto* entry = MimeTypeTable::begin(); entry != MimeTypeTable::end(); ++entry)
            EXPECT_NE(entry->mimeType, absent);
    }
}

TEST(MimeTypeTable, SharesExtensionsOnlyBetweenAliases)
{
    const std::map<std::string, std::set<std::string>> aliases = {
        { ".jpg", { "image/jpeg", "image/x-citrix-jpeg" } },
        { ".mp4", { "video/mp4", "application/mp4" } },
        { ".pgp", { "application/pgp-encrypted", "application/pgp-signature" } },
        { ".png", { "image/png", "image/x-png", "image/x-citrix-png" } },
        { ".xml", { "application/xml", "application/atom+xml", "application/rss+xml" } },
    };

    std::map<std::string, std::set<std::string>> keysByExtension;
    for (auto* entry = MimeTypeTable::begin(); entry != MimeTypeTable::end(); ++entry)
        keysByExtension[std::string(entry->extension)].insert(std::string(entry->mimeType));

    for (const auto& [extension, keys] : keysByExtension)
    {
        if (keys.size() < 2)
            continue;

        const auto expected = aliases.find(extension);
        ASSERT_NE(expected, aliases.end()) << extension << " is shared by " << *keys.begin() << " and others";
        EXPECT_EQ(keys, expected->second) << extension;
    }

    for (const auto& [extension, keys] : aliases)
        EXPECT_EQ(keysByExtension[extension], keys) << extension;
}
