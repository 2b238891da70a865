#pragma once

#include "BaseDownloadList.h"

#include <juce_gui_basics/juce_gui_basics.h>

// The list-mode view: one 60 px row component per shown download. Tells its listeners when the
// selected downloads really change (a click, a download leaving the selection), never on a
// refresh that changed nothing.
class DownloadList : public juce::ListBox, public BaseDownloadList, public juce::ListBoxModel
{
public:
    static constexpr int rowHeight = 60;

    class Listener
    {
    public:
        virtual void onSelectedRowChanged(DownloadList* list) = 0;

    protected:
        ~Listener() = default;
    };

    explicit DownloadList(Manager& manager);
    ~DownloadList() override;

    void addListener(Listener* listener);
    void removeListener(Listener* listener);

    int getNumRows() override;
    void paintListBoxItem(int row, juce::Graphics& g, int width, int height, bool selected) override;
    juce::Component* refreshComponentForRow(int row, bool selected, juce::Component* existing) override;
    void selectedRowsChanged(int lastRowSelected) override;
    void listBoxItemClicked(int row, const juce::MouseEvent& event) override;
    void listBoxItemDoubleClicked(int row, const juce::MouseEvent& event) override;
    void backgroundClicked(const juce::MouseEvent& event) override;
    void deleteKeyPressed(int lastRowSelected) override;
    void visibilityChanged() override;

protected:
    juce::ListBox& getListBox() override { return *this; }
    void update() override;
    void selectedDownloadsChanged() override;

private:
    juce::Array<Listener*> listeners;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(DownloadList)
};
