#include "FormTestSupport.h"

#include "BaseSettingsComponent.h"
#include "DataSizes.h"
#include "DownloadSpeedLimitValue.h"
#include "FontFallback.h"
#include "LabelFormValue.h"
#include "Manager.h"
#include "MultiLineTextFormValue.h"
#include "ReadOnlyMultilineTextFormValue.h"
#include "ReadOnlyTextFormValue.h"

#include <memory>

namespace
{
class FieldsTest : public FormFixture
{
};

// The brightest red value in an area of a picture.
int brightestRed(const juce::Image& image, juce::Rectangle<int> area)
{
    int brightest = 0;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            brightest = juce::jmax(brightest, static_cast<int>(image.getPixelAt(x, y).getRed()));
    return brightest;
}

// Paints the field, sized to what it asks for, over opaque black.
juce::Image paintOverBlack(BaseFormValue& field, int width)
{
    juce::Component backdrop;
    backdrop.setOpaque(true);
    backdrop.setSize(width, field.getRequiredHeight());
    backdrop.addAndMakeVisible(field);
    field.setBounds(backdrop.getLocalBounds());
    juce::Image image(juce::Image::ARGB, backdrop.getWidth(), backdrop.getHeight(), true);
    {
        juce::Graphics g(image);
        g.fillAll(juce::Colours::black);
        field.paintEntireComponent(g, false);
    }
    backdrop.removeChildComponent(&field);
    return image;
}

juce::Image blankLike(const juce::Component& component)
{
    return juce::Image(juce::Image::ARGB, component.getWidth(), component.getHeight(), true);
}

juce::Image paintSpan(TextSpan& span)
{
    auto image = blankLike(span);
    juce::Graphics g(image);
    span.paintEntireComponent(g, false);
    return image;
}

// The span's text drawn directly, with or without the ellipsis.
juce::Image drawLine(const TextSpan& span, bool ellipsis)
{
    auto image = blankLike(span);
    juce::Graphics g(image);
    g.setFont(span.font);
    g.setColour(span.colour);
    g.drawText(span.text, span.getLocalBounds(), span.justification, ellipsis);
    return image;
}

bool sameImage(const juce::Image& a, const juce::Image& b)
{
    if (a.getBounds() != b.getBounds())
        return false;
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            if (a.getPixelAt(x, y) != b.getPixelAt(x, y))
                return false;
    return true;
}
}

TEST_F(FieldsTest, TextFieldRowsAndHeights)
{
    struct Case
    {
        const char* what;
        std::unique_ptr<TextFormValue> field;
        int requiredHeight;
        int editorY;
        int editorHeight;
        int descriptionHeight;
    };
    std::vector<Case> cases;
    cases.push_back({ "empty label", std::make_unique<TextFormValue>("", ""), 45, 20, 25, 0 });
    cases.push_back({ "with description", std::make_unique<TextFormValue>("Name", "Shown"), 65, 20, 25, 20 });
    cases.push_back({ "read-only", std::make_unique<ReadOnlyTextFormValue>("Name", ""), 45, 20, 25, 0 });
    cases.push_back({ "seven lines", std::make_unique<MultiLineTextFormValue>("Links", "", 7, false, true), 160, 20,
                      140, 0 });
    cases.push_back({ "read-only multi-line", std::make_unique<ReadOnlyMultilineTextFormValue>("Answer", ""), 60, 20,
                      40, 0 });
    cases.push_back({ "multi-line with description",
                      std::make_unique<MultiLineTextFormValue>("Links", "One per line", 3, true, true), 120, 20, 80,
                      20 });

    for (auto& c : cases)
    {
        auto& field = *c.field;
        EXPECT_EQ(field.getRequiredHeight(), c.requiredHeight) << c.what;
        field.setBounds(0, 0, 300, field.getRequiredHeight());
        EXPECT_EQ(field.editor.getBounds(), juce::Rectangle<int>(0, c.editorY, 300, c.editorHeight)) << c.what;
        EXPECT_EQ(field.description.getHeight(), c.descriptionHeight) << c.what;
        EXPECT_EQ(field.description.isVisible(), c.descriptionHeight > 0) << c.what;
    }
}

TEST_F(FieldsTest, LabelFieldIsOneLargerLine)
{
    LabelFormValue field("General");
    EXPECT_EQ(field.getRequiredHeight(), 25);
    EXPECT_EQ(field.label.font.getHeight(), 17.0f);
    field.setBounds(0, 0, 200, 10);
    EXPECT_EQ(field.label.getBounds(), juce::Rectangle<int>(0, 0, 200, 10));
}

TEST_F(FieldsTest, DisabledFieldFadesAndItsLabelDrawsAtHalfAlpha)
{
    TextFormValue field("IIIIIIIIII", "");
    const auto labelArea = juce::Rectangle<int>(0, 0, 300, 20);

    const int enabledBrightness = brightestRed(paintOverBlack(field, 300), labelArea);
    field.enableField(false);
    EXPECT_EQ(field.getAlpha(), 0.8f);
    EXPECT_FALSE(field.editor.isEnabled());
    const int disabledBrightness = brightestRed(paintOverBlack(field, 300), labelArea);

    EXPECT_GE(enabledBrightness, 0xf0);
    // White at alpha 0x7f, in a field at alpha 0.8: 0xff * 0x7f / 0xff * 0.8 = 101.6.
    EXPECT_NEAR(disabledBrightness, 0x7f * 0.8, 4);

    field.enableField(true);
    EXPECT_EQ(field.getAlpha(), 1.0f);
    EXPECT_TRUE(field.label.isEnabled());
    EXPECT_TRUE(field.editor.isEnabled());
}

TEST_F(FieldsTest, ReadOnlyEditorsStayDisabled)
{
    ReadOnlyTextFormValue line("Server", "");
    ReadOnlyMultilineTextFormValue lines("Answer", "");
    for (auto* field : { static_cast<TextFormValue*>(&line), static_cast<TextFormValue*>(&lines) })
    {
        EXPECT_FALSE(field->editor.isEnabled());
        field->enableField(true);
        EXPECT_FALSE(field->editor.isEnabled());
        EXPECT_EQ(field->getAlpha(), 1.0f);
    }
}

TEST_F(FieldsTest, TextSpanDefaultsEllipsisAndClicksThrough)
{
    TextSpan span;
    EXPECT_EQ(span.text, "");
    EXPECT_EQ(span.justification, juce::Justification(juce::Justification::left));
    EXPECT_EQ(span.colour, juce::Colours::white);
    EXPECT_EQ(span.font.getHeight(), 14.0f);

    span.text = "A label far too long for the few pixels it is given";
    span.setSize(60, 20);
    const auto painted = paintSpan(span);
    EXPECT_TRUE(sameImage(painted, drawLine(span, true))) << "the text that does not fit ends in an ellipsis";
    EXPECT_FALSE(sameImage(painted, drawLine(span, false)));

    juce::Component parent;
    parent.setSize(100, 40);
    parent.setVisible(true);
    parent.addAndMakeVisible(span);
    span.setBounds(0, 0, 100, 40);
    EXPECT_EQ(parent.getComponentAt(10, 10), &parent) << "a click on the span reaches what lies under it";
}

// Names in scripts the UI font lacks are drawn from a font that has them, not as boxes: each
// character drawn alone differs from a character no font has (drawn as the missing-glyph box).
TEST_F(FieldsTest, SpansAndFieldsDrawOtherScriptsWithoutBoxes)
{
    const auto paintAlone = [](juce::String text) {
        TextSpan span;
        span.setSize(40, 30);
        span.font = span.font.boldened();
        span.text = text;
        return paintSpan(span);
    };
    const auto box = paintAlone(juce::String::charToString(0x0378));
    for (const auto* name : { u8"\u62a5\u544a.pdf", u8"\u30d5\u30a1\u30a4\u30eb.zip", u8"\u0645\u0644\u0641.txt" })
    {
        const auto text = juce::String::fromUTF8(reinterpret_cast<const char*>(name));
        for (const auto character : text)
        {
            if (character <= 0x7f)
                continue;
            const auto glyph = paintAlone(juce::String::charToString(character));
            EXPECT_FALSE(sameImage(glyph, box)) << text << ": U+" << juce::String::toHexString((int) character);
            EXPECT_FALSE(sameImage(glyph, paintAlone(" "))) << "drawn at all: " << text;
        }

        TextFormValue field("", "");
        field.setStringValue(text);
        const auto family = field.editor.getFont().getTypefacePtr()->getName();
        EXPECT_TRUE(FontFallback::familyHasAll(family, text)) << text << " in " << family;
    }
}

TEST_F(FieldsTest, LineBreaksSetIntoAOneLineFieldBecomeBlanks)
{
    TextFormValue single("Name", "");
    single.setStringValue("one\r\ntwo\nthree");
    EXPECT_EQ(single.getStringValue(), "one  two three");

    MultiLineTextFormValue multi("Links", "", 3, false, true);
    multi.setStringValue("one\ntwo");
    EXPECT_EQ(multi.getStringValue(), "one\ntwo");
}

TEST_F(FieldsTest, SetItemsKeepsLosesOrPicksTheFirstItem)
{
    using Items = std::vector<ComboFormValue::Item>;
    struct Case
    {
        const char* what;
        Items before;
        int selected;
        Items after;
        int expected;
        int expectedCount;
    };
    const Items queues { { "Main", 1 }, { "Night", 2 }, { "Work", 3 } };
    const std::vector<Case> cases {
        { "kept", queues, 2, { { "Night", 2 }, { "Day", 4 } }, 2, 2 },
        { "lost", queues, 2, { { "Main", 1 }, { "Work", 3 } }, 0, 2 },
        { "empty box takes the first", {}, 0, queues, 1, 3 },
        { "first item skipped (id 0)", {}, 0, { { "None", 0 }, { "Main", 1 } }, 0, 1 },
        { "first item skipped (no text)", {}, 0, { { "", 5 }, { "Main", 1 } }, 0, 1 },
        { "empty list", queues, 1, {}, 0, 0 },
    };
    for (const auto& c : cases)
    {
        RecordingListener listener;
        ComboFormValue field("Queue", "", c.before);
        field.listeners.add(&listener);
        field.setIntValue(c.selected);
        field.setItems(c.after);
        deliverMessages(5);

        EXPECT_EQ(field.getIntValue(), c.expected) << c.what;
        EXPECT_EQ(field.comboBox.getNumItems(), c.expectedCount) << c.what;
        EXPECT_TRUE(listener.reports.empty()) << c.what;
    }
}

TEST_F(FieldsTest, ComboReadsZeroForUnknownIdsAndTextsThatAreNoNumber)
{
    ComboFormValue field("Queue", "", { { "Main", 1 }, { "Night", 2 }, { "Minus", -3 } });
    const std::vector<std::pair<juce::String, int>> cases {
        { "2", 2 }, { "-3", -3 }, { "+1", 1 }, { "9", 0 }, { "", 0 }, { "two", 0 }, { "2x", 0 }, { "-", 0 },
    };
    for (const auto& [text, expected] : cases)
    {
        field.setIntValue(1);
        field.setStringValue(text);
        EXPECT_EQ(field.getIntValue(), expected) << text;
        EXPECT_EQ(field.getStringValue(), juce::String(expected)) << text;
    }
    field.setIntValue(7);
    EXPECT_EQ(field.getIntValue(), 0);
    EXPECT_EQ(field.comboBox.getText(), "");
}

TEST_F(FieldsTest, SpeedLimitChoices)
{
    DownloadSpeedLimitValue field("Limit", "");
    EXPECT_EQ(field.getIntValue(), -1);
    EXPECT_EQ(field.comboBox.getText(), translated("Settings_NoLimit"));

    ASSERT_EQ(field.comboBox.getNumItems(), 10);
    int limit = 131072;
    for (int index = 1; index < 10; ++index, limit *= 2)
    {
        EXPECT_EQ(field.comboBox.getItemId(index), limit);
        EXPECT_EQ(field.comboBox.getItemText(index), DataSizes::formatSize(limit) + "/s");
    }
    field.setIntValue(1048576);
    EXPECT_EQ(field.comboBox.getText(), "1 MB/s");
    field.setIntValue(100000);
    EXPECT_EQ(field.getIntValue(), 0);
}

TEST_F(FieldsTest, ComboRange)
{
    const auto twenty = BaseSettingsComponent::getComboRange(20);
    ASSERT_EQ(twenty.size(), 20u);
    for (int number = 1; number <= 20; ++number)
    {
        EXPECT_EQ(twenty[static_cast<size_t>(number - 1)].id, number);
        EXPECT_EQ(twenty[static_cast<size_t>(number - 1)].text, juce::String(number));
    }
    EXPECT_TRUE(BaseSettingsComponent::getComboRange(0).empty());
    EXPECT_TRUE(BaseSettingsComponent::getComboRange(-4).empty());
}

TEST_F(FieldsTest, QueuesOfTheGivenManagerByAscendingId)
{
    Manager::Environment environment;
    environment.checkForUpdates = false;
    Manager manager(environment);
    manager.init();
    QueueInfo night;
    night.name = "Night";
    night = manager.addQueue(night);

    const auto items = BaseSettingsComponent::getQueues(manager);
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0].id, 1);
    EXPECT_EQ(items[0].text, translated("Queue_MainQueueName"));
    EXPECT_EQ(items[1].id, night.id);
    EXPECT_EQ(items[1].text, "Night");
}
