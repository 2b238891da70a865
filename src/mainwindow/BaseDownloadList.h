#pragma once

#include "DownloadMenu.h"
#include "DownloadSummary.h"
#include "Manager.h"
#include "SelectedStatus.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <optional>
#include <unordered_set>
#include <vector>

class PathChooser;
class DownloadSettings;
class ScheduleSettings;

// What the table and the list view share: the rows read from the manager every 250 ms, the
// filters by file name and queue, the selection, the context menu and its commands.
//
// The selection belongs to downloads, not to row numbers: it is kept as a set of ids and put
// back on the rows after every refresh, filter change and move, so a download removed or moved
// above the selection never shifts it onto another download. A selected download that leaves the
// shown rows leaves the selection for good. The shift-click anchor follows its download too.
//
// Only the shown view reads the manager on its tick; a hidden one reads as soon as it is shown.
// A tick reads only when the rows may have changed: the manager's change count moved, or a row
// last read runs or waits on the clock (those change without the count). The tick stops once
// neither can happen, and the manager's change notice starts it again, so an idle view sleeps.
// Message thread only.
class BaseDownloadList : public juce::Timer, private Manager::Listener
{
public:
    using RowSource = std::function<juce::Array<DownloadSummary>()>;
    // A count that grows whenever the source's rows change (but for running and clock-bound rows).
    using ChangeCount = std::function<juce::uint64()>;

    static constexpr int refreshMilliseconds = 250;

    explicit BaseDownloadList(Manager& manager);
    ~BaseDownloadList() override;

    // Filters, set by the main component, which then calls updateFilteredResults. The search
    // text is matched case-sensitively inside the file name; a queue filter below 1 shows every
    // queue.
    juce::String searchText;
    int queueFilter = 0;

    // Applies the filters to the rows last read and shows the result.
    void updateFilteredResults();

    // Reads the rows now and shows them (the tick's work, on demand).
    void refresh();

    SelectedStatus getSelectedStatus() const;

    // The selected rows / their ids, in ascending row order.
    juce::Array<DownloadSummary> getSelectedDownloads() const;
    juce::StringArray getSelectedIds() const;

    // Selects exactly the given downloads that are shown (the others are ignored).
    void selectDownloads(const juce::StringArray& ids);

    juce::SparseSet<int> getSelectedRowIndexes() const;
    void selectListRow(int row, bool dontScroll, bool deselectOthersFirst);
    void deselectListRow(int row);

    // Every row last read, before the filters.
    const juce::Array<DownloadSummary>& getAllRows() const { return allDownloads; }

    int getNumShownRows() const { return (int) filteredDownloads.size(); }
    // The row at a shown row number, or null outside the rows.
    const DownloadSummary* getShownRow(int row) const;

    // Opens the context menu at the mouse for the current selection.
    void showContextMenu();
    // What the menu is built from: the selection as it is now.
    DownloadMenu::Selection takeMenuSelection();
    // Carries out a chosen menu id on the selection taken when the menu opened.
    void runMenuCommand(int commandId, const DownloadMenu::Selection& selection);

    // Opens the schedule dialog for these downloads, preset to schedule; it replaces the one
    // opened before from this view.
    void openScheduleSettingsWindow(const juce::StringArray& ids, const juce::String& schedule);
    void openPropertiesWindow(const juce::String& id);

    // Where rows come from: the manager's light read and its change count unless replaced (tests
    // and screenshots). A source without a count is read on every tick.
    void setRowSource(RowSource source, ChangeCount changeCount = {});
    // The chooser of the move command; the desktop's own unless replaced.
    void setPathChooser(PathChooser& chooser);

    // The schedule dialog last opened from this view, or null.
    ScheduleSettings* getScheduleWindow() const { return scheduleWindow.get(); }
    DownloadSettings* getPropertiesWindow() const { return propertiesWindow.get(); }

    void timerCallback() override;

    // Told of every real change of the selected downloads, after the view's own reaction.
    std::function<void()> onSelectionChanged;

protected:
    // Both views are list boxes (the table is one with a header).
    virtual juce::ListBox& getListBox() = 0;
    const juce::ListBox& getListBox() const { return const_cast<BaseDownloadList*>(this)->getListBox(); }

    // Recounts the rows and repaints.
    virtual void update() = 0;

    // Called once for every real change of the selected downloads.
    virtual void selectedDownloadsChanged() {}

    // For the views' model callbacks.
    void onWidgetSelectionChanged(int lastRowSelected);
    void onVisibilityChanged();
    void openDownloadAtRow(int row);
    void removeSelectedDownloads();
    void clearSelection();

    Manager& manager;

    juce::Array<DownloadSummary> allDownloads;
    std::vector<int> filteredDownloads; // indexes into allDownloads, in list order

private:
    bool rowsMayHaveChanged() const;
    void onListChanged() override;
    // Starts the tick unless it runs; a hidden view has nothing to tick for.
    void keepTicking();
    void announceSelectionChange();
    bool passesFilters(const DownloadSummary& row) const;
    bool shownRowsDiffer(const std::vector<int>& rows) const;
    // Selects the rows of the selected ids; true when some of them are no longer shown (they
    // leave the selection).
    bool putSelectionOnRows();
    std::unordered_set<juce::String> readSelectedIdsFromWidget() const;
    void moveFiles(const DownloadMenu::Selection& selection);
    static void showMoveFailure(const juce::Result& result);
    void runMoves(int commandId, const DownloadMenu::Selection& selection);

    template <typename Visitor>
    void forEachSelectedRow(Visitor&& visit) const
    {
        const auto selected = getListBox().getSelectedRows();
        for (const auto& range : selected.getRanges())
            for (int row = range.getStart(); row < range.getEnd(); ++row)
                if (const auto* summary = getShownRow(row))
                    visit(*summary);
    }

    RowSource rowSource;
    ChangeCount rowChangeCount;
    std::optional<juce::uint64> changeCountAtRead; // the count taken just before the last read
    bool rowsChangeUncounted = false;              // a row last read runs or waits on the clock
    PathChooser* pathChooser = nullptr;
    std::unique_ptr<ScheduleSettings> scheduleWindow;
    std::unique_ptr<DownloadSettings> propertiesWindow;

    std::vector<juce::String> shownIds; // ids of the shown rows, to tell when rows moved
    std::unordered_set<juce::String> selectedIds;
    juce::String anchorId;              // where a shift-click range starts
    bool puttingSelectionOnRows = false;

    JUCE_DECLARE_WEAK_REFERENCEABLE(BaseDownloadList)
};
