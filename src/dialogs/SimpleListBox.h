#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

// A single-selection list of texts, each carrying an id (the queue manager's list of queues).
// Every change of the selection, and every setSelectedRow even when it changes nothing, is
// reported to the listeners, so that their view of the selected item is always reloaded.
class SimpleListBox : public juce::ListBox, private juce::ListBoxModel
{
public:
    struct Item
    {
        juce::String text;
        int id = 0;
    };

    class Listener
    {
    public:
        virtual ~Listener() = default;
        virtual void onSelectedItemsChanged(SimpleListBox* list) = 0;
    };

    static constexpr juce::uint32 selectedRowColour = 0x460078d1;

    SimpleListBox();

    // The rows; call updateContent() after changing them.
    std::vector<Item> items;

    void addListener(Listener* listener) { listeners.addIfNotAlreadyThere(listener); }
    void removeListener(Listener* listener) { listeners.removeFirstMatchingValue(listener); }

    // Makes row the only selected row (none when it is out of range) and always tells the listeners.
    void setSelectedRow(int row);

    // The id of the first selected row, or fallback when none is selected.
    int getFirstSelectedId(int fallback) const;

private:
    int getNumRows() override;
    void paintListBoxItem(int row, juce::Graphics& g, int width, int height, bool selected) override;
    void backgroundClicked(const juce::MouseEvent&) override;
    void selectedRowsChanged(int lastRowSelected) override;

    void notifyListeners();

    juce::Array<Listener*> listeners; // not owned
    bool holdNotifications = false;
};
