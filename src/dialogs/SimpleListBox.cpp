#include "SimpleListBox.h"

SimpleListBox::SimpleListBox() : juce::ListBox({}, nullptr)
{
    setModel(this);
    setMultipleSelectionEnabled(false);
}

void SimpleListBox::setSelectedRow(int row)
{
    // The list box reports only real changes; the one report below covers both cases.
    {
        const juce::ScopedValueSetter<bool> hold(holdNotifications, true);
        if (row >= 0 && row < static_cast<int>(items.size()))
            selectRow(row);
        else
            deselectAllRows();
    }
    notifyListeners();
}

int SimpleListBox::getFirstSelectedId(int fallback) const
{
    const auto row = getSelectedRow(0);
    if (row < 0 || row >= static_cast<int>(items.size()))
        return fallback;
    return items[static_cast<size_t>(row)].id;
}

int SimpleListBox::getNumRows()
{
    return static_cast<int>(items.size());
}

void SimpleListBox::paintListBoxItem(int row, juce::Graphics& g, int width, int height, bool selected)
{
    if (row < 0 || row >= static_cast<int>(items.size()))
        return;

    if (selected)
        g.fillAll(juce::Colour(selectedRowColour));

    auto& lookAndFeel = getLookAndFeel();
    g.setColour(lookAndFeel.isColourSpecified(juce::Label::textColourId)
                    ? lookAndFeel.findColour(juce::Label::textColourId)
                    : juce::Colours::black);
    g.setFont(static_cast<float>(height) * 0.7f);
    g.drawText(items[static_cast<size_t>(row)].text, 5, 0, width, height, juce::Justification::centredLeft, true);
}

void SimpleListBox::backgroundClicked(const juce::MouseEvent&)
{
    setSelectedRow(-1);
}

void SimpleListBox::selectedRowsChanged(int)
{
    if (!holdNotifications)
        notifyListeners();
}

void SimpleListBox::notifyListeners()
{
    // A listener may remove itself or another listener, or delete this list, while it is told.
    const juce::Component::SafePointer<SimpleListBox> self(this);
    const auto toTell = listeners;
    for (auto* listener : toTell)
    {
        if (self == nullptr)
            return;
        if (listeners.contains(listener))
            listener->onSelectedItemsChanged(this);
    }
}
