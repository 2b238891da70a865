#include "FormTestSupport.h"

#include "CheckboxFormValue.h"
#include "ComboFormValue.h"
#include "FolderChooserFormValue.h"
#include "MultiLineTextFormValue.h"
#include "ScheduleFormValue.h"
#include "Settings.h"
#include "TextButtonFormValue.h"
#include "TextLinkFormValue.h"

#include <memory>

namespace
{
class FieldReportsTest : public FormFixture
{
};

using Kind = RecordingListener::Kind;
constexpr int fieldId = 7;

struct AsyncCase
{
    const char* what;
    std::function<std::unique_ptr<BaseFormValue>()> make;
    std::function<void(BaseFormValue&)> act;
    std::vector<RecordingListener::Report> expected;
};

template <typename Field>
Field& as(BaseFormValue& field)
{
    return dynamic_cast<Field&>(field);
}
}

TEST_F(FieldReportsTest, AsynchronousReportsArriveOnceAfterTheCall)
{
    const auto text = [] { return std::make_unique<TextFormValue>("Name", ""); };
    const auto combo = [] {
        return std::make_unique<ComboFormValue>("Queue", "", std::vector<ComboFormValue::Item> { { "A", 1 }, { "B", 2 } });
    };
    const auto schedule = [] { return std::make_unique<ScheduleFormValue>("Schedule", ""); };
    const std::vector<AsyncCase> cases {
        { "typing", text, [](BaseFormValue& f) { as<TextFormValue>(f).editor.insertTextAtCaret("x"); },
          { { Kind::valueChanged, fieldId } } },
        { "text set", text, [](BaseFormValue& f) { f.setStringValue("new"); }, { { Kind::valueChanged, fieldId } } },
        { "Return", text,
          [](BaseFormValue& f) { as<TextFormValue>(f).editor.keyPressed(juce::KeyPress(juce::KeyPress::returnKey)); },
          { { Kind::enter, fieldId } } },
        { "Escape", text,
          [](BaseFormValue& f) { as<TextFormValue>(f).editor.keyPressed(juce::KeyPress(juce::KeyPress::escapeKey)); },
          { { Kind::escape, fieldId } } },
        { "Return starting a new line",
          [] { return std::make_unique<MultiLineTextFormValue>("Links", "", 3, false, true); },
          [](BaseFormValue& f) { as<TextFormValue>(f).editor.keyPressed(juce::KeyPress(juce::KeyPress::returnKey)); },
          { { Kind::valueChanged, fieldId } } },
        { "Return in a multi-line field that reports it",
          [] { return std::make_unique<MultiLineTextFormValue>("Links", "", 3, false, false); },
          [](BaseFormValue& f) { as<TextFormValue>(f).editor.keyPressed(juce::KeyPress(juce::KeyPress::returnKey)); },
          { { Kind::enter, fieldId } } },
        { "folder text set", [] { return std::make_unique<FolderChooserFormValue>("Folder", ""); },
          [](BaseFormValue& f) { f.setStringValue("Downloads/"); }, { { Kind::valueChanged, fieldId } } },
        { "combo choice", combo,
          [](BaseFormValue& f) { as<ComboFormValue>(f).comboBox.setSelectedId(2, juce::sendNotificationAsync); },
          { { Kind::valueChanged, fieldId } } },
        { "combo set", combo, [](BaseFormValue& f) { f.setIntValue(2); }, {} },
        { "combo set as text", combo, [](BaseFormValue& f) { f.setStringValue("2"); }, {} },
        { "hour choice", schedule,
          [](BaseFormValue& f) { as<ScheduleFormValue>(f).stopTime.setSelectedId(9, juce::sendNotificationAsync); },
          { { Kind::valueChanged, fieldId } } },
        { "schedule set", schedule, [](BaseFormValue& f) { f.setStringValue("1,1,1,1,1,1,1,1,800,1700"); }, {} },
        { "check box set", [] { return std::make_unique<CheckboxFormValue>("On", ""); },
          [](BaseFormValue& f) { f.setBoolValue(true); }, {} },
    };

    for (const auto& c : cases)
    {
        auto field = c.make();
        field->fieldId = fieldId;
        deliverMessages(5); // whatever building the field posted
        RecordingListener listener;
        field->listeners.add(&listener);

        c.act(*field);
        EXPECT_TRUE(listener.reports.empty()) << c.what << ": nothing during the call";
        deliverMessages();
        EXPECT_EQ(listener.reports, c.expected) << c.what;
    }
}

TEST_F(FieldReportsTest, SettingTheSameTextAgainReportsNothing)
{
    TextFormValue field("Name", "");
    RecordingListener listener;
    field.listeners.add(&listener);
    field.setStringValue("same");
    deliverMessages();
    ASSERT_EQ(listener.reports.size(), 1u);

    field.setStringValue("same");
    deliverMessages();
    EXPECT_EQ(listener.reports.size(), 1u);
}

TEST_F(FieldReportsTest, PendingReportOfADestroyedFieldIsDropped)
{
    RecordingListener listener;
    {
        TextFormValue field("Name", "");
        field.listeners.add(&listener);
        field.setStringValue("gone");
        field.editor.keyPressed(juce::KeyPress(juce::KeyPress::returnKey));
    }
    deliverMessages();
    EXPECT_TRUE(listener.reports.empty());
}

TEST_F(FieldReportsTest, ClicksReportAtOnceWithTheNewStateReadableAndNotWhenDisabled)
{
    struct Case
    {
        const char* what;
        std::function<std::unique_ptr<BaseFormValue>()> make;
        std::function<juce::Button&(BaseFormValue&)> button;
        Kind expected;
    };
    const std::vector<Case> cases {
        { "check box", [] { return std::make_unique<CheckboxFormValue>("On", ""); },
          [](BaseFormValue& f) -> juce::Button& { return as<CheckboxFormValue>(f).toggle; }, Kind::valueChanged },
        { "link", [] { return std::make_unique<TextLinkFormValue>("Home page"); },
          [](BaseFormValue& f) -> juce::Button& { return as<TextLinkFormValue>(f).link; }, Kind::clicked },
        { "button", [] { return std::make_unique<TextButtonFormValue>("Check now", ""); },
          [](BaseFormValue& f) -> juce::Button& { return as<TextButtonFormValue>(f).button; }, Kind::valueChanged },
        { "schedule day", [] { return std::make_unique<ScheduleFormValue>("Schedule", ""); },
          [](BaseFormValue& f) -> juce::Button& { return as<ScheduleFormValue>(f).enableToggle; },
          Kind::valueChanged },
    };
    for (const auto& c : cases)
    {
        auto field = c.make();
        field->fieldId = fieldId;
        RecordingListener listener;
        field->listeners.add(&listener);
        auto& button = c.button(*field);
        bool stateWhenReported = false;
        bool clickHandled = false;
        bool reportedWithinTheClick = false;
        listener.onReport = [&] {
            stateWhenReported = button.getToggleState();
            reportedWithinTheClick = ! clickHandled;
        };

        // The click is delivered before this marker; a report posted from it would come after.
        button.triggerClick();
        juce::MessageManager::callAsync([&] { clickHandled = true; });
        deliverMessages();
        ASSERT_TRUE(clickHandled) << c.what;
        ASSERT_EQ(listener.reports.size(), 1u) << c.what;
        EXPECT_EQ(listener.reports[0], (RecordingListener::Report { c.expected, fieldId })) << c.what;
        EXPECT_TRUE(reportedWithinTheClick) << c.what << ": reported synchronously";
        EXPECT_EQ(stateWhenReported, button.getClickingTogglesState()) << c.what;

        field->enableField(false);
        button.triggerClick();
        deliverMessages();
        EXPECT_EQ(listener.reports.size(), 1u) << c.what << ": a disabled field reports no click";
    }
}

TEST_F(FieldReportsTest, ListenersAfterOneThatDeletedTheFieldAreNotCalled)
{
    auto field = std::make_unique<CheckboxFormValue>("On", "");
    RecordingListener deleting;
    RecordingListener later;
    deleting.onReport = [&] { field.reset(); };
    field->listeners.add(&deleting);
    field->listeners.add(&later);

    field->toggle.triggerClick();
    deliverMessages();
    EXPECT_EQ(deleting.reports.size(), 1u);
    EXPECT_TRUE(later.reports.empty());
}
