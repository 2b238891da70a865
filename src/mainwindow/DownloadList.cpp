#include "DownloadList.h"

#include "DownloadListItem.h"

DownloadList::DownloadList(Manager& managerToUse) : BaseDownloadList(managerToUse)
{
    setModel(this);
    setRowHeight(rowHeight);
    setMultipleSelectionEnabled(true);
}

DownloadList::~DownloadList()
{
    stopTimer();
}

void DownloadList::addListener(Listener* listener)
{
    listeners.addIfNotAlreadyThere(listener);
}

void DownloadList::removeListener(Listener* listener)
{
    listeners.removeFirstMatchingValue(listener);
}

int DownloadList::getNumRows()
{
    return getNumShownRows();
}

void DownloadList::paintListBoxItem(int, juce::Graphics&, int, int, bool)
{
    // Each row component paints itself.
}

juce::Component* DownloadList::refreshComponentForRow(int row, bool selected, juce::Component* existing)
{
    auto* item = dynamic_cast<DownloadListItem*>(existing);
    if (item == nullptr)
    {
        delete existing;
        item = new DownloadListItem();
    }
    if (const auto* download = getShownRow(row))
        item->update(*download, selected);
    return item;
}

void DownloadList::update()
{
    updateContent();
}

void DownloadList::visibilityChanged()
{
    juce::ListBox::visibilityChanged();
    onVisibilityChanged();
}

void DownloadList::selectedRowsChanged(int lastRowSelected)
{
    onWidgetSelectionChanged(lastRowSelected);
}

void DownloadList::selectedDownloadsChanged()
{
    for (auto* listener : listeners)
        listener->onSelectedRowChanged(this);
}

void DownloadList::listBoxItemClicked(int, const juce::MouseEvent& event)
{
    if (event.mods.isRightButtonDown())
        showContextMenu();
}

void DownloadList::listBoxItemDoubleClicked(int row, const juce::MouseEvent&)
{
    openDownloadAtRow(row);
}

void DownloadList::backgroundClicked(const juce::MouseEvent&)
{
    clearSelection();
}

void DownloadList::deleteKeyPressed(int)
{
    removeSelectedDownloads();
}
