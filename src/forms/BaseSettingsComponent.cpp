#include "BaseSettingsComponent.h"

#include "Manager.h"

#include <stdexcept>

namespace
{
constexpr int margin = 3;
constexpr int buttonRowHeight = 32;
constexpr int buttonRowGap = 5;
constexpr int buttonWidth = 140;
constexpr int buttonGap = 10;
constexpr int returnKeyCode = 13;
const juce::Colour newTabColour { 0x00000000 };
}

BaseSettingsComponent::BaseSettingsComponent()
{
    addAndMakeVisible(tabs);
    addChildComponent(singlePage);
}

BaseSettingsComponent::~BaseSettingsComponent()
{
    // The tab bar refers to the pages without owning them: let go of them before they go.
    tabs.clearTabs();
    values.clear();
}

void BaseSettingsComponent::addTab(const juce::String& title)
{
    auto* page = pages.add(new ChildTabbedComponent());
    tabs.addTab(title, newTabColour, page, false);
    tabs.recolourTabs();
}

void BaseSettingsComponent::addValue(int fieldId, BaseFormValue* value)
{
    std::unique_ptr<BaseFormValue> field(value);
    ChildTabbedComponent* page = tabMode ? pages[currentTab] : &singlePage;
    if (page == nullptr)
        throw std::logic_error("addValue: no page at tab " + std::to_string(currentTab));
    if (currentSection < 0)
        throw std::logic_error("addValue: no section at index " + std::to_string(currentSection));

    field->fieldId = fieldId;
    field->listeners.add(this);
    page->addValue(field.release(), currentSection);
    values[fieldId] = value;
}

void BaseSettingsComponent::addDialogButton(const juce::String& text, int buttonId, bool rightGroup)
{
    auto* button = (rightGroup ? rightButtons : leftButtons).add(new SettingsButton(text, buttonId));
    button->addListener(this);
    addAndMakeVisible(button);
    resized();
}

BaseFormValue* BaseSettingsComponent::findValue(int fieldId) const
{
    const auto found = values.find(fieldId);
    return found != values.end() ? found->second : nullptr;
}

BaseSettingsComponent::SettingsButton* BaseSettingsComponent::findDialogButton(int buttonId) const
{
    for (const auto* group : { &leftButtons, &rightButtons })
        for (auto* button : *group)
            if (button->buttonId == buttonId)
                return button;
    return nullptr;
}

juce::String BaseSettingsComponent::textOf(int fieldId) const
{
    auto* field = findValue(fieldId);
    return field != nullptr ? field->getStringValue() : juce::String();
}

bool BaseSettingsComponent::isTicked(int fieldId) const
{
    auto* field = findValue(fieldId);
    return field != nullptr && field->getBoolValue();
}

int BaseSettingsComponent::chosenIdOr(int fieldId, int fallback) const
{
    auto* field = findValue(fieldId);
    const int chosen = field != nullptr ? field->getIntValue() : 0;
    return chosen != 0 ? chosen : fallback;
}

void BaseSettingsComponent::enableFields(std::initializer_list<int> fieldIds, bool enabled)
{
    for (const int fieldId : fieldIds)
        if (auto* field = findValue(fieldId))
            field->enableField(enabled);
}

void BaseSettingsComponent::layOutPages()
{
    for (auto* page : pages)
        page->layOutSections();
    singlePage.layOutSections();
}

void BaseSettingsComponent::onDialogButtonClicked(int) {}

void BaseSettingsComponent::onEnterKeyPressed(int)
{
    pressDefaultButton();
}

void BaseSettingsComponent::onEscapeKeyPressed(int)
{
    if (dialogWindow != nullptr)
        static_cast<juce::Component*>(dialogWindow.get())->keyPressed(juce::KeyPress(juce::KeyPress::escapeKey));
}

bool BaseSettingsComponent::isResizable()
{
    return false;
}

void BaseSettingsComponent::resized()
{
    showPageMode();

    auto area = getLocalBounds().reduced(margin);
    area.setSize(juce::jmax(0, area.getWidth()), juce::jmax(0, area.getHeight()));

    if (! leftButtons.isEmpty() || ! rightButtons.isEmpty())
    {
        auto row = area.removeFromBottom(juce::jmin(buttonRowHeight, area.getHeight()));
        area.removeFromBottom(juce::jmin(buttonRowGap, area.getHeight()));

        for (auto* button : leftButtons)
        {
            button->setBounds(row.removeFromLeft(juce::jmin(buttonWidth, row.getWidth())));
            row.removeFromLeft(juce::jmin(buttonGap, row.getWidth()));
        }
        for (auto* button : rightButtons)
        {
            button->setBounds(row.removeFromRight(juce::jmin(buttonWidth, row.getWidth())));
            row.removeFromRight(juce::jmin(buttonGap, row.getWidth()));
        }
    }

    (tabMode ? static_cast<juce::Component&>(tabs) : singlePage).setBounds(area);
}

void BaseSettingsComponent::showPageMode()
{
    tabs.setVisible(tabMode);
    singlePage.setVisible(! tabMode);
}

bool BaseSettingsComponent::keyPressed(const juce::KeyPress& key, juce::Component*)
{
    const auto modifiers = key.getModifiers();
    if (key.getKeyCode() != returnKeyCode || modifiers.isShiftDown() || modifiers.isCtrlDown()
        || modifiers.isAltDown() || modifiers.isCommandDown())
        return false;
    return pressDefaultButton();
}

bool BaseSettingsComponent::pressDefaultButton()
{
    if (defaultButtonId == -1)
        return false;
    auto* button = findDialogButton(defaultButtonId);
    if (button == nullptr || ! button->isEnabled()) // isEnabled() also asks every parent
        return false;
    return pressDialogButton(defaultButtonId);
}

void BaseSettingsComponent::buttonClicked(juce::Button* clicked)
{
    for (const auto* group : { &leftButtons, &rightButtons })
        for (auto* button : *group)
            if (button == clicked)
            {
                pressDialogButton(button->buttonId);
                return;
            }
}

bool BaseSettingsComponent::pressDialogButton(int buttonId)
{
    if (! isShowing() || pressRunning)
        return false;

    // The press may close the dialog, and its owner may delete it before the call returns.
    juce::Component::SafePointer<BaseSettingsComponent> self(this);
    pressRunning = true;
    onDialogButtonClicked(buttonId);
    if (self != nullptr)
        pressRunning = false;
    return true;
}

std::vector<ComboFormValue::Item> BaseSettingsComponent::getQueues(Manager& manager)
{
    std::vector<ComboFormValue::Item> items;
    for (const auto& queue : manager.getQueues())
        items.push_back({ Manager::getQueueName(queue), queue.id });
    return items;
}

std::vector<ComboFormValue::Item> BaseSettingsComponent::getQueues()
{
    return getQueues(*Manager::getInstance());
}

std::vector<ComboFormValue::Item> BaseSettingsComponent::getComboRange(int count)
{
    std::vector<ComboFormValue::Item> items;
    for (int number = 1; number <= count; ++number)
        items.push_back({ juce::String(number), number });
    return items;
}
