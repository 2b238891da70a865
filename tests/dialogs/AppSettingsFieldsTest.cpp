#include "QueueSettingsDialogsFixture.h"

#include "AppSettings.h"

#include "Settings.h"

#include <set>
#include <string>

namespace
{
using Kind = AppSettingsFields::Kind;

class AppSettingsFieldsTest : public QueueSettingsDialogsFixture
{
protected:
    void SetUp() override
    {
        QueueSettingsDialogsFixture::SetUp();
        start();
    }
};
}

TEST_F(AppSettingsFieldsTest, EveryFieldStoresASettingOfItsOwnThatTheProgramKnows)
{
    std::set<int> ids;
    std::set<std::string> keys;
    for (const auto& field : AppSettingsFields::all())
    {
        EXPECT_TRUE(ids.insert(field.id).second) << "two fields under id " << field.id;
        if (field.kind == Kind::readOnly)
        {
            EXPECT_FALSE(field.storesSetting()) << field.id;
            continue;
        }
        EXPECT_TRUE(Settings::getKeys().contains(field.settingKey)) << field.settingKey << " is no setting";
        EXPECT_TRUE(keys.insert(field.settingKey).second) << field.settingKey << " is stored by two fields";
    }
}

// The table's text keys are not literal look-ups, so the scan of the sources for unknown keys
// does not see them.
TEST_F(AppSettingsFieldsTest, EveryTextTheTableNamesIsTranslated)
{
    std::vector<const char*> textKeys(AppSettingsFields::pageTitleKeys().begin(), AppSettingsFields::pageTitleKeys().end());
    for (const auto& field : AppSettingsFields::all())
    {
        textKeys.push_back(field.labelKey);
        if (field.rule != nullptr)
            textKeys.push_back(field.refusalKey);
        if (field.translatedChoices)
            for (const auto& choice : field.choices)
                textKeys.push_back(choice.label);
    }
    for (const auto* key : textKeys)
        EXPECT_NE(Languages::getInstance()->_get(key), juce::String(key)) << key << " shows raw";
}

TEST_F(AppSettingsFieldsTest, EveryPageShowsItsFieldsSectionBySectionInTheTableOrder)
{
    AppSettings dialog(*manager, opener, typingPause);
    const auto& titleKeys = AppSettingsFields::pageTitleKeys();
    ASSERT_EQ(dialog.pages.size(), static_cast<int>(titleKeys.size()));
    ASSERT_EQ(dialog.values.size(), AppSettingsFields::all().size());

    for (int page = 0; page < dialog.pages.size(); ++page)
    {
        EXPECT_EQ(dialog.tabs.getTabNames()[page], Languages::getInstance()->_get(titleKeys[static_cast<size_t>(page)]));

        // The fields the table puts on this page, section by section, against what the page holds.
        std::vector<std::vector<int>> described;
        for (const auto& field : AppSettingsFields::all())
            if (field.page == page)
            {
                described.resize(std::max(described.size(), static_cast<size_t>(field.section) + 1));
                described[static_cast<size_t>(field.section)].push_back(field.id);
            }
        std::vector<std::vector<int>> shown;
        for (const auto* section : dialog.pages[page]->sections)
        {
            shown.emplace_back();
            for (const auto* value : section->values)
                shown.back().push_back(value->fieldId);
        }
        EXPECT_FALSE(described.empty()) << "page " << page << " shows no field";
        for (size_t section = 0; section < described.size(); ++section)
            EXPECT_FALSE(described[section].empty()) << "page " << page << " has an empty section " << section;
        EXPECT_EQ(shown, described) << "page " << page;
    }
}
