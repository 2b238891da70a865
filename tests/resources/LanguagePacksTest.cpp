#include <gtest/gtest.h>

#include "EmbeddedLanguagePacks.h"
#include "Languages.h"
#include "SourceKeyScanner.h"
#include "Vocabulary.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <regex>
#include <set>
#include <string>
#include <vector>

namespace
{
const std::string byteOrderMark = "\xEF\xBB\xBF";

struct Identity
{
    const char* culture;
    const char* name;
    const char* localName;
    const char* guid;
};

// The identity members as the packs have always carried them, odd ones included: the Dutch pack has
// its two names swapped, "persian" is lower case, and several members are empty.
const std::vector<Identity> expectedIdentities {
    { "en-US", "English", "English", "e57e068a-9868-4713-b6d1-88f7cd71ff8c" },
    { "ar", "Arabic", "العربية", "759b22bd-7fc7-412b-9275-46d0d32c8077" },
    { "zh-CN", "Simplified Chinese", "简体中文", "5f7a447f-33ed-4d08-8ae7-80038855c60e" },
    { "nl-NL", "Nederlands", "Dutch", "281d1825-aa56-4501-91bb-62aef22dfc92" },
    { "", "persian", "(فارسی)", "77f1071d-800f-44f4-af4d-e6b2c76046c7" },
    { "fr", "French", "Français", "8ee2ff4e-63c6-48b2-ac57-057cbe740ff2" },
    { "", "German", "Deutsch", "4312bf98-9039-4e68-afb7-6b533270c9ee" },
    { "Mixed", "Hindi", "हिंदी", "dea6c1d1-525a-42b1-8cb0-650eccf190ae" },
    { "", "Hungarian", "Magyar", "a1b2fc37-9c7d-430c-b39b-79096cc7b098" },
    { "id", "Bahasa Indonesia", "Bahasa", "39b0bd4d-6203-4d6e-9c96-bce6838ddbfa" },
    { "it", "Italian", "Italiano", "ca69ad22-b737-4e53-a74e-af5e0ebfc405" },
    { "ja-JP", "Japanese", "日本語", "a5c7b5e2-171a-4d78-9be6-910e6a73bff7" },
    { "ku-SO", "Kurdish", "كوردی", "db237277-e0b1-478f-8a26-3ecba756e348" },
    { "pl", "Polish", "polski", "0c2a653e-f8e9-4510-8957-d1afbe1de493" },
    { "pt-BR", "Portuguese (Brazil)", "Português (Brasil)", "b0939c3d-bde5-4381-97ba-243c3f9526ce" },
    { "Ro-ro", "Romanian", "Romanian", "be1bbd6d-3047-4750-a384-8b8ec52d6ab9" },
    { "ru", "Russian", "Русский", "11e0c93b-4e20-40f3-9800-35fc3b386010" },
    { "", "Spanish", "Español", "188ca3b5-c5a9-44a4-836f-ab3cf1a6d187" },
    { "", "Turkish", "Türkçe", "17f9bb7a-7388-4b2a-aba1-6c22229fc738" },
    { "", "Tiếng Việt (Vietnamese)", "", "bd7ef4f4-98c8-4de9-8f81-0b44928eead8" },
};

struct LoadedPack
{
    std::string bytes;
    nlohmann::ordered_json json;

    std::string name() const { return json.value("Name", std::string("?")); }
    const nlohmann::ordered_json& keys() const { return json.at("Keys"); }
};

// Parses exactly `size` bytes: embedded data need not end in a zero byte.
LoadedPack load(const EmbeddedPack& pack)
{
    LoadedPack loaded { std::string(pack.data, static_cast<size_t>(pack.size)), {} };
    const bool hasMark = loaded.bytes.compare(0, byteOrderMark.size(), byteOrderMark) == 0;
    loaded.json = nlohmann::ordered_json::parse(loaded.bytes.begin() + (hasMark ? 3 : 0), loaded.bytes.end());
    return loaded;
}

const std::vector<LoadedPack>& allPacks()
{
    static const std::vector<LoadedPack> packs = [] {
        std::vector<LoadedPack> loaded;
        for (const auto& pack : EmbeddedLanguagePacks::inRegistrationOrder())
            loaded.push_back(load(pack));
        return loaded;
    }();
    return packs;
}

const LoadedPack& englishPack() { return allPacks().front(); }

std::multiset<std::string> placeholdersIn(const std::string& text)
{
    static const std::regex placeholder(R"(\{\d+\})");
    std::multiset<std::string> found;
    for (std::sregex_iterator it(text.begin(), text.end(), placeholder), end; it != end; ++it)
        found.insert(it->str());
    return found;
}

std::set<std::string> keyNames(const LoadedPack& pack)
{
    std::set<std::string> names;
    for (const auto& [key, text] : pack.keys().items())
        names.insert(key);
    return names;
}
} // namespace

TEST(LanguagePacks, EveryEmbeddedPackParsesWithStringMembersAndTexts)
{
    const auto embedded = EmbeddedLanguagePacks::inRegistrationOrder();
    ASSERT_EQ(embedded.size(), 20u);
    for (const auto& pack : embedded)
    {
        ASSERT_NE(pack.data, nullptr);
        ASSERT_GT(pack.size, 0);
        LoadedPack loaded;
        ASSERT_NO_THROW(loaded = load(pack)) << std::string(pack.data, static_cast<size_t>(std::min(pack.size, 80)));

        ASSERT_TRUE(loaded.json.is_object());
        EXPECT_EQ(loaded.json.begin().key(), "Keys") << loaded.name() << ": the stored packs put \"Keys\" first";
        for (const char* member : { "Culture", "Name", "LocalName", "Guid" })
            EXPECT_TRUE(loaded.json.contains(member) && loaded.json[member].is_string()) << loaded.name() << " " << member;
        ASSERT_TRUE(loaded.keys().is_object()) << loaded.name();
        for (const auto& [key, text] : loaded.keys().items())
            EXPECT_TRUE(text.is_string() && !text.get<std::string>().empty()) << loaded.name() << " " << key;
    }
}

TEST(LanguagePacks, RegisterInOrderWithTheirIdentityMembers)
{
    ASSERT_EQ(allPacks().size(), expectedIdentities.size());
    std::set<std::string> guids;
    for (size_t i = 0; i < expectedIdentities.size(); ++i)
    {
        const auto& json = allPacks()[i].json;
        const auto& expected = expectedIdentities[i];
        SCOPED_TRACE("registration position " + std::to_string(i + 1));
        EXPECT_EQ(json.at("Culture").get<std::string>(), expected.culture);
        EXPECT_EQ(json.at("Name").get<std::string>(), expected.name);
        EXPECT_EQ(json.at("LocalName").get<std::string>(), expected.localName);
        EXPECT_EQ(json.at("Guid").get<std::string>(), expected.guid);
        guids.insert(expected.guid);
    }
    EXPECT_EQ(guids.size(), expectedIdentities.size());
}

TEST(LanguagePacks, StartUpRegistrationMakesEnglishCurrentAndKeepsTheOrder)
{
    Languages::deleteInstance();
    EmbeddedLanguagePacks::registerAll();
    auto* languages = Languages::getInstance();

    const auto registered = languages->getPackIdentities();
    ASSERT_EQ(registered.size(), expectedIdentities.size());
    for (size_t i = 0; i < registered.size(); ++i)
    {
        EXPECT_EQ(registered[i].guid.toStdString(), expectedIdentities[i].guid);
        EXPECT_EQ(registered[i].name.toStdString(), expectedIdentities[i].name);
    }
    EXPECT_EQ(languages->getCurrentPackIndex(), 0);
    EXPECT_EQ(languages->_get("Status_Paused"), "Paused");
    EXPECT_EQ(languages->_get("No_Such_Key"), "No_Such_Key");
    Languages::deleteInstance();
}

TEST(LanguagePacks, EnglishUsesCrLfWithoutByteOrderMarkAndTheOthersLfWithOne)
{
    const auto& english = englishPack().bytes;
    EXPECT_NE(english.compare(0, 3, byteOrderMark), 0);
    EXPECT_NE(english.find("\r\n"), std::string::npos);
    for (size_t i = 0; i < english.size(); ++i)
    {
        if (english[i] == '\n')
        {
            ASSERT_TRUE(i > 0 && english[i - 1] == '\r') << "bare LF at byte " << i;
        }
        if (english[i] == '\r')
        {
            ASSERT_TRUE(i + 1 < english.size() && english[i + 1] == '\n') << "bare CR at byte " << i;
        }
    }

    for (size_t i = 1; i < allPacks().size(); ++i)
    {
        const auto& pack = allPacks()[i];
        EXPECT_EQ(pack.bytes.compare(0, 3, byteOrderMark), 0) << pack.name();
        EXPECT_EQ(pack.bytes.find('\r'), std::string::npos) << pack.name();
        EXPECT_EQ(pack.bytes.back(), '\n') << pack.name();
    }
}

TEST(LanguagePacks, EnglishHoldsExactlyTheWholeVocabulary)
{
    std::set<std::string> expected(Vocabulary::lookedUpKeys().begin(), Vocabulary::lookedUpKeys().end());
    expected.insert(Vocabulary::furtherEnglishKeys().begin(), Vocabulary::furtherEnglishKeys().end());
    ASSERT_EQ(expected.size(), Vocabulary::lookedUpKeys().size() + Vocabulary::furtherEnglishKeys().size())
        << "the two key lists overlap or repeat a key";

    const auto actual = keyNames(englishPack());
    for (const auto& key : expected)
        EXPECT_EQ(actual.count(key), 1u) << "English lacks " << key;
    for (const auto& key : actual)
        EXPECT_EQ(expected.count(key), 1u) << "English has unknown key " << key;
    EXPECT_EQ(actual.size(), expected.size());
}

TEST(LanguagePacks, EnglishKeepsTheTextsThatAreFixed)
{
    const std::vector<std::pair<const char*, const char*>> fixedTexts {
        { "DownloadError_HttpError", "HTTP Error ({0})" },
        { "DownloadError_InsufficientDiskSpace", "Insufficient disk space ({0} needed)" },
        { "DownloadError_CantWriteToDestination", "Can't write to destination" },
        { "EditQueue_UniqueName", "Queue # {0}" },
        { "Queue_MainQueueName", "Main Download Queue" },
        { "Status_Paused", "Paused" },
        { "Status_Waiting", "Waiting" },
        { "Status_Downloading", "Downloading" },
        { "Status_Finished", "Finished" },
        { "Status_Failed", "Failed" },
        { "Status_Scheduled", "Scheduled" },
        { "Status_QueueIsPaused", "Paused (Q)" },
        { "Status_QueueScheduled", "Scheduled (Q)" },
        { "KeychainError_Title", "Unable to access the OSX Keychain" },
        { "KeychainError_Body", "This is required to securely save your download account data.\n\n"
                                "If you are prompted to unlock the keychain please allow the operation" },
        { "KeychainError_Retry", "Retry" },
        { "KeychainError_Exit", "Exit" },
        { "App_Title", "Olvex Download Manager" },
        { "Context_ShowTX", "Show Olvex Download Manager..." },
        { "Context_ExitTX", "Exit Olvex Download Manager" },
        { "Context_CheckForUpdates", "Check for updates" },
        { "Alerts_NewDownload", "New download detected" },
        { "Alerts_UrlDetected", "Click here to download with KEL" },
        { "Download_Added", "Download Added to KEL" },
        { "Download_Complete", "Download Complete" },
        { "Download_Failed", "Download Failed" },
        { "Update_Available", "A new version of KEL is available" },
        { "Update_RunningLatest", "You are already using the latest version of Olvex Download Manager" },
        { "Settings_StartWithOS", "Launch Olvex Download Manager on startup" },
        { "Settings_NoLimit", "No Limit" },
        { "Misc_NextDay", "Next Day" },
        { "Queue_All", "All Download Queues" },
    };
    const auto& keys = englishPack().keys();
    for (const auto& [key, text] : fixedTexts)
        EXPECT_EQ(keys.value(key, std::string("<missing>")), text) << key;
}

TEST(LanguagePacks, EveryTranslationCoversTheKeysTheProgramLooksUp)
{
    auto required = Vocabulary::lookedUpKeys();
    for (const auto& key : Vocabulary::mainWindowKeys())
        required.push_back(key);

    const auto englishKeys = keyNames(englishPack());
    const auto legacy = Vocabulary::legacyTranslationKeys();
    for (size_t i = 1; i < allPacks().size(); ++i)
    {
        const auto& pack = allPacks()[i];
        const auto keys = keyNames(pack);
        for (const auto& key : required)
            EXPECT_EQ(keys.count(key), 1u) << pack.name() << " lacks " << key;
        for (const auto& key : keys)
            EXPECT_TRUE(englishKeys.count(key) > 0 || std::find(legacy.begin(), legacy.end(), key) != legacy.end())
                << pack.name() << " has a key English does not know: " << key;
    }
}

TEST(LanguagePacks, TranslationsKeepThePlaceholdersOfTheEnglishText)
{
    const auto& english = englishPack().keys();
    size_t textsWithPlaceholders = 0;
    for (size_t i = 1; i < allPacks().size(); ++i)
    {
        const auto& pack = allPacks()[i];
        for (const auto& [key, text] : pack.keys().items())
        {
            if (!english.contains(key))
                continue;
            const auto expected = placeholdersIn(english.at(key).get<std::string>());
            textsWithPlaceholders += expected.empty() ? 0 : 1;
            EXPECT_EQ(placeholdersIn(text.get<std::string>()), expected) << pack.name() << " " << key;
        }
    }
    // HTTP error, disk space and queue name texts at least, in all nineteen packs.
    EXPECT_GE(textsWithPlaceholders, 3u * 19u);
}

TEST(SourceKeyScanner, FindsLiteralLookupsOnly)
{
    const std::string source = R"(
        auto a = Languages::getInstance()->_get("Status_Paused");
        auto b = languages._get ( "Menu_MoveUp" );
        auto c = lang->_get (
                     "Toolbar_List");
        auto d = lang->_get (keyVariable);
        auto e = my_get("NotALookup");
        auto f = lang->_get ("With" + suffix);
        auto g = tr("Tabs_General");
        auto h = str("NotALookupEither");
    )";
    EXPECT_EQ(SourceKeyScanner::keysIn(source),
              (std::set<std::string> { "Status_Paused", "Menu_MoveUp", "Toolbar_List", "Tabs_General" }));
}

TEST(SourceKeyScanner, EveryKeyTheSourcesLookUpIsInTheEnglishPack)
{
    const auto englishKeys = keyNames(englishPack());
    for (const auto& [key, file] : SourceKeyScanner::keysUnder(KEL_SOURCE_DIR))
        EXPECT_EQ(englishKeys.count(key), 1u) << file.string() << " looks up \"" << key << "\", which English lacks";
}
