#include <gtest/gtest.h>

#include "Languages.h"

#include <nlohmann/json.hpp>

#include <atomic>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace
{
const std::string byteOrderMark = "\xEF\xBB\xBF";

std::string packText(const std::string& guid, const std::string& keys)
{
    return "{\r\n  \"Keys\": " + keys + ",\r\n  \"Culture\": \"xx\",\r\n  \"Name\": \"Test\",\r\n"
           "  \"LocalName\": \"Test\",\r\n  \"Guid\": \"" + guid + "\"\r\n}\r\n";
}

const std::string englishPack = packText("e57e068a-9868-4713-b6d1-88f7cd71ff8c",
    R"json({ "Status_Paused": "Paused", "Two_Lines": "one\ntwo", "Only_English": "English only",
         "DownloadError_HttpError": "HTTP Error ({0})", "Gr\u00fc\u00dfe": "Gr\u00fc\u00dfe \u263a" })json");
const std::string frenchPack = packText("8ee2ff4e-63c6-48b2-ac57-057cbe740ff2",
    R"({ "Status_Paused": "En pause" })");

// The bytes live in a heap block of exactly their size, with no zero after them, so that
// AddressSanitizer reports any read past the given size.
void addExactly(const std::string& bytes, bool setAsCurrent)
{
    const auto buffer = std::make_unique<char[]>(bytes.size());
    std::memcpy(buffer.get(), bytes.data(), bytes.size());
    Languages::getInstance()->addLanguage(buffer.get(), static_cast<int>(bytes.size()), setAsCurrent);
}

juce::String lookUp(const char* key)
{
    return Languages::getInstance()->_get(juce::String::fromUTF8(key));
}

class LanguagesTest : public ::testing::Test
{
protected:
    void SetUp() override { Languages::deleteInstance(); }
    void TearDown() override { Languages::deleteInstance(); }
};
} // namespace

TEST_F(LanguagesTest, LooksUpExactKeysOfTheCurrentPackAndOtherwiseReturnsTheKey)
{
    addExactly(englishPack, true);

    struct Case { const char* key; const char* expected; };
    const Case cases[] = {
        { "Status_Paused", "Paused" },
        { "Two_Lines", "one\ntwo" },
        { "Gr\xc3\xbc\xc3\x9f" "e", "Gr\xc3\xbc\xc3\x9f" "e \xe2\x98\xba" },
        { "status_paused", "status_paused" },
        { "Status_Paused ", "Status_Paused " },
        { "Missing_Key", "Missing_Key" },
        { "", "" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(lookUp(c.key), juce::String::fromUTF8(c.expected)) << c.key;
}

TEST_F(LanguagesTest, WithoutPacksEveryKeyComesBackUnchanged)
{
    EXPECT_EQ(lookUp("Status_Paused"), "Status_Paused");
    EXPECT_EQ(Languages::getInstance()->getCurrentPackIndex(), -1);
}

TEST_F(LanguagesTest, OnlyAPackRegisteredAsCurrentChangesLookupsAndItDoesNotFallBack)
{
    addExactly(englishPack, true);
    addExactly(frenchPack, false);
    EXPECT_EQ(lookUp("Status_Paused"), "Paused");
    EXPECT_EQ(Languages::getInstance()->getCurrentPackIndex(), 0);

    addExactly(frenchPack, true);
    EXPECT_EQ(lookUp("Status_Paused"), "En pause");
    EXPECT_EQ(lookUp("Only_English"), "Only_English");
    EXPECT_EQ(Languages::getInstance()->getCurrentPackIndex(), 2);
}

TEST_F(LanguagesTest, KeepsPacksAndTheirIdentitiesInRegistrationOrder)
{
    addExactly(englishPack, true);
    addExactly(byteOrderMark + frenchPack, false);

    const auto identities = Languages::getInstance()->getPackIdentities();
    ASSERT_EQ(identities.size(), 2u);
    EXPECT_EQ(identities[0].guid, "e57e068a-9868-4713-b6d1-88f7cd71ff8c");
    EXPECT_EQ(identities[1].guid, "8ee2ff4e-63c6-48b2-ac57-057cbe740ff2");
    EXPECT_EQ(identities[1].culture, "xx");
    EXPECT_EQ(identities[1].name, "Test");
    EXPECT_EQ(identities[1].localName, "Test");
}

TEST_F(LanguagesTest, ReadsExactlyTheGivenBytesWithOrWithoutByteOrderMark)
{
    struct Case { const char* name; std::string buffer; std::size_t size; };
    const Case cases[] = {
        { "no mark", frenchPack, frenchPack.size() },
        { "byte-order mark", byteOrderMark + frenchPack, byteOrderMark.size() + frenchPack.size() },
        { "junk after the size", frenchPack + "junk", frenchPack.size() },
        { "zero byte inside the size", frenchPack + std::string(1, '\0') + "junk", frenchPack.size() + 5 },
        { "mark, then zero byte", byteOrderMark + frenchPack + std::string(1, '\0'), byteOrderMark.size() + frenchPack.size() + 1 },
    };
    for (const auto& c : cases)
    {
        Languages::deleteInstance();
        const auto buffer = std::make_unique<char[]>(c.size);
        std::memcpy(buffer.get(), c.buffer.data(), c.size);
        ASSERT_NO_THROW(Languages::getInstance()->addLanguage(buffer.get(), static_cast<int>(c.size), true)) << c.name;
        EXPECT_EQ(lookUp("Status_Paused"), "En pause") << c.name;
    }
}

TEST_F(LanguagesTest, PackWithoutKeysIsAddedEmpty)
{
    const auto withoutKeys = [](const std::string& keysMember) {
        return "{" + keysMember + "\"Culture\":\"\",\"Name\":\"n\",\"LocalName\":\"\",\"Guid\":\"g\"}";
    };
    for (const auto& keysMember : { std::string(), std::string("\"Keys\":null,"), std::string("\"Keys\":[],") })
    {
        Languages::deleteInstance();
        EXPECT_NO_THROW(addExactly(withoutKeys(keysMember), true)) << keysMember;
        EXPECT_EQ(Languages::getInstance()->getPackIdentities().size(), 1u) << keysMember;
        EXPECT_EQ(lookUp("Status_Paused"), "Status_Paused") << keysMember;
    }
}

TEST_F(LanguagesTest, InvalidPackRaisesAndLeavesRegisteredPacksAlone)
{
    const std::string valid = packText("g", R"({"Status_Paused":"Pausiert"})");
    auto replaced = [&](const std::string& from, const std::string& to) {
        auto text = valid;
        text.replace(text.find(from), from.size(), to);
        return text;
    };

    struct Case { const char* name; std::string text; };
    const Case cases[] = {
        { "empty", "" },
        { "malformed", "{ \"Keys\": {" },
        { "text after the value", valid + " x" },
        { "top level array", "[" + valid + "]" },
        { "no Guid", replaced(",\r\n  \"Guid\": \"g\"", "") },
        { "Culture not a string", replaced("\"Culture\": \"xx\"", "\"Culture\": 7") },
        { "key value not a string", replaced("\"Pausiert\"", "1") },
        { "Keys a non-empty array", replaced(R"({"Status_Paused":"Pausiert"})", R"(["a"])") },
        { "Keys a string", replaced(R"({"Status_Paused":"Pausiert"})", R"("a")") },
        { "Keys a number", replaced(R"({"Status_Paused":"Pausiert"})", "3") },
        { "two-byte text that looks like a mark", "\xEF\xBB" },
    };

    addExactly(englishPack, true);
    for (const auto& c : cases)
    {
        EXPECT_THROW(addExactly(c.text, true), nlohmann::json::exception) << c.name;
        EXPECT_EQ(Languages::getInstance()->getPackIdentities().size(), 1u) << c.name;
        EXPECT_EQ(lookUp("Status_Paused"), "Paused") << c.name;
    }
    EXPECT_NO_THROW(addExactly(valid, true)) << "the base text of the cases must itself be valid";
}

TEST_F(LanguagesTest, RejectsImpossibleSizes)
{
    EXPECT_THROW(Languages::getInstance()->addLanguage(englishPack.data(), -1, true), std::invalid_argument);
    EXPECT_THROW(Languages::getInstance()->addLanguage(nullptr, 10, true), std::invalid_argument);
    EXPECT_THROW(Languages::getInstance()->addLanguage(nullptr, 0, true), nlohmann::json::exception);
    EXPECT_TRUE(Languages::getInstance()->getPackIdentities().empty());
}

TEST_F(LanguagesTest, UseAfterDeletionSeesAFreshEmptyInstance)
{
    addExactly(englishPack, true);
    auto* heldEarlier = Languages::getInstance();

    Languages::deleteInstance();
    EXPECT_EQ(heldEarlier->_get("Status_Paused"), "Status_Paused");
    EXPECT_TRUE(Languages::getInstance()->getPackIdentities().empty());
    EXPECT_EQ(Languages::getInstance()->getCurrentPackIndex(), -1);

    addExactly(frenchPack, true);
    EXPECT_EQ(lookUp("Status_Paused"), "En pause");
}

TEST_F(LanguagesTest, LookupsFromManyThreadsSurviveDeletionAndReregistration)
{
    std::atomic<bool> stop { false };
    std::atomic<int> unexpected { 0 };
    std::atomic<int> lookups { 0 };
    std::vector<Languages*> seenInstances(6);

    std::vector<std::thread> readers;
    for (std::size_t t = 0; t < seenInstances.size(); ++t)
        readers.emplace_back([&, t] {
            seenInstances[t] = Languages::getInstance();
            while (! stop)
            {
                const auto text = seenInstances[t]->_get("Status_Paused");
                if (text != "Paused" && text != "Status_Paused")
                    ++unexpected;
                ++lookups;
            }
        });

    for (int round = 0; round < 200; ++round)
    {
        addExactly(englishPack, true);
        addExactly(frenchPack, false);
        Languages::deleteInstance();
    }
    while (lookups < 1000)
        std::this_thread::yield();
    stop = true;
    for (auto& reader : readers)
        reader.join();

    EXPECT_EQ(unexpected, 0);
    for (auto* instance : seenInstances)
        EXPECT_EQ(instance, Languages::getInstance());
}
