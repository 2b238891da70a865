#include "FormTestSupport.h"

#include "BaseSettingsComponent.h"
#include "CheckboxFormValue.h"
#include "SampleForm.h"

#include <stdexcept>

namespace
{
class FormLayoutTest : public FormFixture
{
};

using Bounds = juce::Rectangle<int>;

// A field that asks for a fixed height.
class FixedField : public BaseFormValue
{
public:
    explicit FixedField(int height) : BaseFormValue("", ""), height(height) {}
    int getRequiredHeight() override { return height; }

private:
    const int height;
};
}

TEST_F(FormLayoutTest, ButtonRowAndContentArea)
{
    struct Case
    {
        const char* what;
        int width;
        int height;
        std::vector<std::pair<int, bool>> buttons; // id, right group
        std::vector<Bounds> expectedButtons;       // in the order added
        Bounds expectedContent;
    };
    const std::vector<Case> cases {
        { "one left, one right", 400, 420, { { 1, false }, { 2, true } },
          { { 3, 385, 140, 32 }, { 257, 385, 140, 32 } }, { 3, 3, 394, 377 } },
        { "no buttons", 400, 420, {}, {}, { 3, 3, 394, 414 } },
        { "right group fills from the right", 400, 420, { { 1, true }, { 2, true } },
          { { 257, 385, 140, 32 }, { 107, 385, 140, 32 } }, { 3, 3, 394, 377 } },
        { "too narrow for three", 300, 420, { { 1, false }, { 2, false }, { 3, false } },
          { { 3, 385, 140, 32 }, { 153, 385, 140, 32 }, { 297, 385, 0, 32 } }, { 3, 3, 294, 377 } },
        { "lower than the row", 100, 20, { { 1, false } }, { { 3, 3, 94, 14 } }, { 3, 3, 94, 0 } },
    };
    for (const auto& c : cases)
    {
        BaseSettingsComponent form;
        form.addTab("Only");
        form.setSize(c.width, c.height);
        std::vector<juce::Button*> added;
        for (const auto& [id, right] : c.buttons)
        {
            form.addDialogButton("Button " + juce::String(id), id, right);
            added.push_back(form.findDialogButton(id));
        }
        for (size_t i = 0; i < added.size(); ++i)
            EXPECT_EQ(added[i]->getBounds(), c.expectedButtons[i]) << c.what << " button " << i;
        EXPECT_EQ(form.tabs.getBounds(), c.expectedContent) << c.what;
    }
}

TEST_F(FormLayoutTest, PageHeightAndTheScrollBarNarrowing)
{
    BaseSettingsComponent form;
    form.tabMode = false;
    form.addValue(1, new FixedField(45));
    form.addValue(2, new FixedField(65));
    ++form.currentSection;
    form.addValue(3, new FixedField(25));

    // (45 + 5 + 65 + 30) + (25 + 30) - 10
    auto& page = form.singlePage;
    EXPECT_EQ(page.getContentHeight(), 190);

    const int scrollBar = page.getLookAndFeel().getDefaultScrollbarWidth();
    const std::vector<std::pair<int, int>> pageHeightToContentWidth {
        { 191, 300 }, { 190, 300 - scrollBar }, { 100, 300 - scrollBar } };
    for (const auto& [pageHeight, contentWidth] : pageHeightToContentWidth)
    {
        page.setSize(300, pageHeight);
        EXPECT_EQ(page.content.getWidth(), contentWidth) << pageHeight;
        EXPECT_EQ(page.content.getHeight(), 190) << pageHeight;
    }

    page.setSize(300, 400);
    EXPECT_EQ(page.sections[0]->getBounds(), Bounds(0, 0, 300, 135));
    EXPECT_EQ(page.sections[1]->getBounds(), Bounds(0, 145, 300, 45));
    EXPECT_EQ(form.values[2]->getBounds(), Bounds(10, 60, 280, 65));
    EXPECT_EQ(form.values[3]->getBounds(), Bounds(10, 10, 280, 25));
}

TEST_F(FormLayoutTest, SkippedSectionIndexLeavesAnEmptySectionOf20Pixels)
{
    BaseSettingsComponent form;
    form.tabMode = false;
    form.addValue(1, new FixedField(25));
    form.currentSection = 2;
    form.addValue(2, new FixedField(25));
    form.singlePage.setSize(300, 400);

    ASSERT_EQ(form.singlePage.sections.size(), 3);
    EXPECT_EQ(form.singlePage.sections[1]->getBounds(), Bounds(0, 55, 300, 20));
    EXPECT_TRUE(form.singlePage.sections[1]->values.isEmpty());
}

TEST_F(FormLayoutTest, HiddenFieldTakesNoRoomAndAppearsAfterARelayout)
{
    BaseSettingsComponent form;
    form.tabMode = false;
    form.addValue(1, new FixedField(45));
    form.addValue(2, new FixedField(65));
    form.addValue(3, new FixedField(25));
    form.values[2]->setVisible(false);
    form.setSize(400, 420);

    auto& section = *form.singlePage.sections[0];
    EXPECT_EQ(section.getHeight(), 45 + 5 + 25 + 20);
    EXPECT_EQ(form.values[3]->getY(), 10 + 45 + 5);

    form.values[2]->setVisible(true);
    form.layOutPages();
    EXPECT_EQ(section.getHeight(), 45 + 5 + 65 + 5 + 25 + 20);
    EXPECT_EQ(form.values[2]->getBounds(), Bounds(10, 60, section.getWidth() - 20, 65));
    EXPECT_EQ(form.values[3]->getY(), 10 + 45 + 5 + 65 + 5);
}

TEST_F(FormLayoutTest, LookupsNeverInsertAndTheNewerFieldWinsAnId)
{
    BaseSettingsComponent form;
    form.addTab("Only");
    form.addValue(4, new FixedField(25));
    auto* newer = new FixedField(30);
    form.addValue(4, newer);

    EXPECT_EQ(form.findValue(4), newer);
    EXPECT_EQ(form.pages[0]->sections[0]->values.size(), 2) << "both fields are shown";
    EXPECT_EQ(form.findValue(99), nullptr);
    EXPECT_EQ(form.values.count(99), 0u);
    EXPECT_EQ(form.findDialogButton(1), nullptr);

    form.addDialogButton("Right", 1, true);
    form.addDialogButton("Left", 1, false);
    EXPECT_EQ(form.findDialogButton(1), form.leftButtons[0]) << "the left group is searched first";
}

TEST_F(FormLayoutTest, FieldWithoutAPageIsRefusedAndDeleted)
{
    BaseSettingsComponent form;
    juce::Component::SafePointer<BaseFormValue> field(new CheckboxFormValue("Orphan", ""));
    EXPECT_THROW(form.addValue(1, field.getComponent()), std::logic_error);
    EXPECT_EQ(field.getComponent(), nullptr) << "the refused field is deleted";
    EXPECT_EQ(form.findValue(1), nullptr);

    form.addTab("Only");
    form.currentTab = 1;
    EXPECT_THROW(form.addValue(1, new CheckboxFormValue("Past the last tab", "")), std::logic_error);

    form.currentTab = 0;
    form.currentSection = -1;
    EXPECT_THROW(form.addValue(1, new CheckboxFormValue("Before the first section", "")), std::logic_error);
    EXPECT_TRUE(form.pages[0]->sections.isEmpty());
}

TEST_F(FormLayoutTest, SampleFormPutsItsFieldsOnThreeTabs)
{
    SampleForm form;
    ASSERT_EQ(form.pages.size(), 3);
    EXPECT_EQ(form.tabs.getNumTabs(), 3);
    EXPECT_EQ(form.pages[0]->sections.size(), 2);
    EXPECT_EQ(form.values.size(), 14u);
    for (const auto& [id, field] : form.values)
        EXPECT_EQ(field->fieldId, id);
}
