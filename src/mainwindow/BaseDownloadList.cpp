#include "BaseDownloadList.h"

#include "DownloadMenuCommand.h"
#include "DownloadRowText.h"
#include "ErrorNotice.h"
#include "Filenames.h"
#include "Languages.h"
#include "Manager.h"
#include "DownloadSettings.h"
#include "ScheduleSettings.h"
#include "Scheduler.h"
#include "Settings.h"

#include "PathChooser.h"

#include <algorithm>

namespace
{
void log(const juce::String& text)
{
    juce::Logger::writeToLog("Download list: " + text);
}

// A selection of sorted, scattered rows in one pass. Adding ranges one by one re-sorts the set
// each time; cutting the gaps out of one covering range, lowest first, only ever splits its last
// range.
juce::SparseSet<int> makeRowSet(const std::vector<int>& sortedRows)
{
    juce::SparseSet<int> set;
    if (sortedRows.empty())
        return set;

    set.addRange({ sortedRows.front(), sortedRows.back() + 1 });
    for (size_t i = 1; i < sortedRows.size(); ++i)
        if (sortedRows[i] > sortedRows[i - 1] + 1)
            set.removeRange({ sortedRows[i - 1] + 1, sortedRows[i] });
    return set;
}

// Statuses whose rows change without the manager counting a change: progress and rate while
// running, and whatever the clock decides while waiting for a slot, a schedule or a queue.
bool changesUncounted(const DownloadSummary& row)
{
    return row.status != DownloadStatus::paused && row.status != DownloadStatus::finished
        && row.status != DownloadStatus::failed;
}
}

BaseDownloadList::BaseDownloadList(Manager& managerToUse)
    : manager(managerToUse),
      rowSource([&managerToUse] { return managerToUse.getDownloadSummaries(); }),
      rowChangeCount([&managerToUse] { return managerToUse.getChangeCount(); })
{
    manager.addListener(this);
    startTimer(refreshMilliseconds);
}

BaseDownloadList::~BaseDownloadList()
{
    manager.removeListener(this);
    propertiesWindow.reset();
    scheduleWindow.reset();
    stopTimer();
}

void BaseDownloadList::setRowSource(RowSource source, ChangeCount changeCount)
{
    rowSource = std::move(source);
    rowChangeCount = std::move(changeCount);
    changeCountAtRead.reset();
    keepTicking();
}

void BaseDownloadList::setPathChooser(PathChooser& chooser)
{
    pathChooser = &chooser;
}

void BaseDownloadList::timerCallback()
{
    // The hidden view keeps the rows it has and needs no tick; it reads again when it is shown.
    if (getListBox().isVisible() && rowsMayHaveChanged())
        refresh();
    if (! getListBox().isVisible() || ! rowsMayHaveChanged())
        stopTimer();
    else
        keepTicking();
}

void BaseDownloadList::onListChanged()
{
    keepTicking();
}

void BaseDownloadList::keepTicking()
{
    if (getListBox().isVisible() && ! isTimerRunning())
        startTimer(refreshMilliseconds);
}

bool BaseDownloadList::rowsMayHaveChanged() const
{
    return rowsChangeUncounted || ! rowChangeCount || ! changeCountAtRead.has_value()
        || rowChangeCount() != *changeCountAtRead;
}


void BaseDownloadList::onVisibilityChanged()
{
    if (getListBox().isVisible())
    {
        refresh();
        keepTicking();
    }
}

void BaseDownloadList::refresh()
{
    // Taken before the read: a change during the read moves the count past it.
    if (rowChangeCount)
        changeCountAtRead = rowChangeCount();
    auto rows = rowSource ? rowSource() : juce::Array<DownloadSummary>();
    // Most ticks find every row as it was: then there is nothing to filter, lay out or paint.
    if (rows == allDownloads)
        return;
    allDownloads.swapWith(rows);
    rowsChangeUncounted = std::any_of(allDownloads.begin(), allDownloads.end(), changesUncounted);
    updateFilteredResults();
}

//==================================================================================================
// Filtering

bool BaseDownloadList::passesFilters(const DownloadSummary& row) const
{
    if (queueFilter >= 1 && row.queueId != queueFilter)
        return false;
    if (searchText.isEmpty())
        return true;

    // Only the file name counts, not its folder; searched in place to spare a copy per row.
    const int nameStart = row.destination.lastIndexOf(juce::File::getSeparatorString()) + 1;
    return row.destination.indexOf(nameStart, searchText) >= 0;
}

bool BaseDownloadList::shownRowsDiffer(const std::vector<int>& rows) const
{
    if (rows.size() != shownIds.size())
        return true;
    for (size_t i = 0; i < rows.size(); ++i)
        if (allDownloads.getReference(rows[i]).id != shownIds[i])
            return true;
    return false;
}

void BaseDownloadList::updateFilteredResults()
{
    std::vector<int> rows;
    rows.reserve((size_t) allDownloads.size());
    for (int i = 0; i < allDownloads.size(); ++i)
        if (passesFilters(allDownloads.getReference(i)))
            rows.push_back(i);

    const bool rowsMoved = shownRowsDiffer(rows);
    filteredDownloads = std::move(rows);

    if (! rowsMoved)
    {
        update();
        return;
    }

    shownIds.clear();
    shownIds.reserve(filteredDownloads.size());
    for (const int index : filteredDownloads)
        shownIds.push_back(allDownloads.getReference(index).id);

    // The widget trims its selection to the new row count and would report that; the selection
    // is put back by id instead.
    const juce::ScopedValueSetter<bool> quiet(puttingSelectionOnRows, true);
    update();
    if (putSelectionOnRows())
        announceSelectionChange();
}

const DownloadSummary* BaseDownloadList::getShownRow(int row) const
{
    if (row < 0 || row >= (int) filteredDownloads.size())
        return nullptr;
    return &allDownloads.getReference(filteredDownloads[(size_t) row]);
}

//==================================================================================================
// Selection

bool BaseDownloadList::putSelectionOnRows()
{
    const juce::ScopedValueSetter<bool> quiet(puttingSelectionOnRows, true);

    std::vector<int> rows;
    std::unordered_set<juce::String> stillShown;
    int anchorRow = -1;
    if (! selectedIds.empty())
    {
        for (int row = 0; row < (int) filteredDownloads.size(); ++row)
        {
            const auto& id = shownIds[(size_t) row];
            if (selectedIds.count(id) == 0)
                continue;
            stillShown.insert(id);
            if (id == anchorId)
                anchorRow = row;
            else
                rows.push_back(row);
        }
    }

    auto& list = getListBox();
    list.setSelectedRows(makeRowSet(rows), juce::dontSendNotification);
    // Selecting the anchor last makes the widget start the next shift-click range there.
    if (anchorRow >= 0)
        list.selectRow(anchorRow, true, false);
    else
        anchorId.clear();

    if (stillShown.size() == selectedIds.size())
        return false;
    selectedIds = std::move(stillShown);
    return true;
}

void BaseDownloadList::announceSelectionChange()
{
    selectedDownloadsChanged();
    if (onSelectionChanged)
        onSelectionChanged();
}

std::unordered_set<juce::String> BaseDownloadList::readSelectedIdsFromWidget() const
{
    std::unordered_set<juce::String> ids;
    forEachSelectedRow([&ids](const DownloadSummary& row) { ids.insert(row.id); });
    return ids;
}

void BaseDownloadList::onWidgetSelectionChanged(int lastRowSelected)
{
    if (puttingSelectionOnRows)
        return;

    auto ids = readSelectedIdsFromWidget();
    const auto* anchor = getShownRow(lastRowSelected);
    anchorId = anchor != nullptr ? anchor->id : juce::String();

    if (ids != selectedIds)
    {
        selectedIds = std::move(ids);
        announceSelectionChange();
    }
}

void BaseDownloadList::selectDownloads(const juce::StringArray& ids)
{
    auto previous = selectedIds;
    selectedIds = std::unordered_set<juce::String>(ids.begin(), ids.end());
    anchorId = ids.isEmpty() ? juce::String() : ids[ids.size() - 1];
    putSelectionOnRows();

    const int anchorRow = getListBox().getLastRowSelected();
    if (anchorRow >= 0)
        getListBox().scrollToEnsureRowIsOnscreen(anchorRow);

    if (selectedIds != previous)
        announceSelectionChange();
}

void BaseDownloadList::clearSelection()
{
    getListBox().deselectAllRows();
}

SelectedStatus BaseDownloadList::getSelectedStatus() const
{
    SelectedStatus status;
    forEachSelectedRow([&status](const DownloadSummary& row) {
        ++status.count;
        if (row.status == DownloadStatus::finished)
            return;
        if (row.paused)
            status.anyPaused = true;
        else
            status.anyNotPaused = true;
        if (row.status == DownloadStatus::failed)
            status.anyFailed = true;
    });
    return status;
}

juce::Array<DownloadSummary> BaseDownloadList::getSelectedDownloads() const
{
    juce::Array<DownloadSummary> rows;
    forEachSelectedRow([&rows](const DownloadSummary& row) { rows.add(row); });
    return rows;
}

juce::StringArray BaseDownloadList::getSelectedIds() const
{
    juce::StringArray ids;
    forEachSelectedRow([&ids](const DownloadSummary& row) { ids.add(row.id); });
    return ids;
}

juce::SparseSet<int> BaseDownloadList::getSelectedRowIndexes() const
{
    return getListBox().getSelectedRows();
}

void BaseDownloadList::selectListRow(int row, bool dontScroll, bool deselectOthersFirst)
{
    getListBox().selectRow(row, dontScroll, deselectOthersFirst);
}

void BaseDownloadList::deselectListRow(int row)
{
    getListBox().deselectRow(row);
}

//==================================================================================================
// Mouse and keys

void BaseDownloadList::openDownloadAtRow(int row)
{
    if (const auto* download = getShownRow(row))
        if (manager.downloadDestinationExists(download->id))
            manager.executeDownload(download->id);
}

void BaseDownloadList::removeSelectedDownloads()
{
    // No question asked: the files stay on disk.
    manager.removeDownloads(getSelectedIds());
    clearSelection();
}

//==================================================================================================
// Context menu

DownloadMenu::Selection BaseDownloadList::takeMenuSelection()
{
    DownloadMenu::Selection selection;
    selection.rows = getSelectedDownloads();
    for (const auto& row : selection.rows)
        selection.ids.add(row.id);
    selection.status = getSelectedStatus();
    selection.scheduleText = Scheduler::getDefault(true, Settings::getString("default_schedule"));
    selection.queues = manager.getQueues();

    if (selection.isSingle())
    {
        const auto& row = selection.rows.getReference(0);
        selection.destinationExists = manager.downloadDestinationExists(row.id);
        if (row.schedule.isNotEmpty())
            selection.scheduleText = row.schedule;
    }
    return selection;
}

void BaseDownloadList::showContextMenu()
{
    auto selection = takeMenuSelection();
    auto menu = DownloadMenu::toPopupMenu(DownloadMenu::build(selection));

    menu.showMenuAsync(juce::PopupMenu::Options(),
                       [view = juce::WeakReference<BaseDownloadList>(this), selection](int chosen) {
                           if (view != nullptr && chosen != 0)
                               view->runMenuCommand(chosen, selection);
                       });
}

void BaseDownloadList::runMenuCommand(int commandId, const DownloadMenu::Selection& selection)
{
    const auto& ids = selection.ids;
    const auto forEachId = [&ids](const std::function<void(const juce::String&)>& action) {
        for (const auto& id : ids)
            action(id);
    };

    switch (commandId)
    {
        case DownloadMenuCommand::pauseDownload:   forEachId([this](auto& id) { manager.pauseDownload(id); }); return;
        case DownloadMenuCommand::resumeDownload:  forEachId([this](auto& id) { manager.resumeDownload(id); }); return;
        case DownloadMenuCommand::restartDownload: forEachId([this](auto& id) { manager.resetDownload(id); }); return;
        case DownloadMenuCommand::removeDownload:  manager.removeDownloads(ids); return;
        case DownloadMenuCommand::executeFile:     forEachId([this](auto& id) { manager.executeDownload(id); }); return;
        case DownloadMenuCommand::openLocation:    forEachId([this](auto& id) { manager.revealDownload(id); }); return;
        case DownloadMenuCommand::retryDownload:   forEachId([this](auto& id) { manager.retryDownload(id); }); return;
        case DownloadMenuCommand::removeAll:       manager.removeAllDownloads(); return;
        case DownloadMenuCommand::removeCompleted: manager.removeFinishedDownloads(); return;
        case DownloadMenuCommand::schedule:        openScheduleSettingsWindow(ids, selection.scheduleText); return;
        case DownloadMenuCommand::move:            moveFiles(selection); return;
        case DownloadMenuCommand::properties:
            if (selection.isSingle())
                openPropertiesWindow(ids[0]);
            return;
        case DownloadMenuCommand::moveUp:
        case DownloadMenuCommand::moveDown:
        case DownloadMenuCommand::moveToTop:
        case DownloadMenuCommand::moveToBottom:
            runMoves(commandId, selection);
            return;
        default:
            break;
    }

    const int queueValue = commandId - DownloadMenuCommand::moveToQueueBase;
    if (commandId >= DownloadMenuCommand::moveToQueueBase && queueValue < DownloadMenuCommand::rangeSize)
    {
        const int queueId = queueValue == 0 ? 1 : queueValue;
        forEachId([this, queueId](auto& id) { manager.setDownloadQueue(id, queueId); });
        return;
    }

    const int speedValue = commandId - DownloadMenuCommand::speedLimitBase;
    if (commandId >= DownloadMenuCommand::speedLimitBase && speedValue < DownloadMenuCommand::rangeSize)
    {
        const int limit = speedValue == 0 ? -1 : speedValue;
        forEachId([this, limit](auto& id) { manager.setDownloadSpeedLimit(id, limit); });
        return;
    }

    log("menu id " + juce::String(commandId) + " is not a command");
}

void BaseDownloadList::runMoves(int commandId, const DownloadMenu::Selection& selection)
{
    for (const auto& id : selection.ids)
    {
        switch (commandId)
        {
            case DownloadMenuCommand::moveUp:       manager.moveDownloadUp(id); break;
            case DownloadMenuCommand::moveDown:     manager.moveDownloadDown(id); break;
            case DownloadMenuCommand::moveToTop:    manager.moveDownloadToTop(id); break;
            case DownloadMenuCommand::moveToBottom: manager.moveDownloadToBottom(id); break;
            default: break;
        }
    }
    // The moved downloads stay selected wherever they went; one removed meanwhile is not shown,
    // so nothing takes its place.
    refresh();
    selectDownloads(selection.ids);
}

void BaseDownloadList::moveFiles(const DownloadMenu::Selection& selection)
{
    auto& chooser = pathChooser != nullptr ? *pathChooser : PathChooser::system();

    // The manager never replaces an existing file (the moved one takes a free name), so the
    // chooser has nothing to warn about.
    if (selection.isSingle())
    {
        const auto& row = selection.rows.getReference(0);
        if (const auto target = chooser.chooseFileToSave("Move Download", juce::File(row.destination), false))
            manager.moveDownloadTo(row.id, target->getFullPathName(), showMoveFailure);
        return;
    }

    const auto start = Filenames::getAbsolutePath(Settings::getString("download_location"));
    if (const auto folder = chooser.chooseFolder("Move Downloads", start))
        for (const auto& id : selection.ids)
            manager.moveDownloadTo(id, folder->getFullPathName(), showMoveFailure);
}

void BaseDownloadList::showMoveFailure(const juce::Result& result)
{
    // The file and the record stay as they were; the user learns why.
    if (result.failed())
        ErrorNotice::show(Languages::getInstance()->_get("Error_FileNotMoved").replace("{0}", result.getErrorMessage()));
}

//==================================================================================================
// Dialogs

void BaseDownloadList::openScheduleSettingsWindow(const juce::StringArray& ids, const juce::String& schedule)
{
    // The dialog keeps the ids; those removed before OK are skipped there.
    scheduleWindow = std::make_unique<ScheduleSettings>(ids, schedule, manager);
    scheduleWindow->openDialogWindow(Languages::getInstance()->_get("Misc_ScheduleDownloads"));
}

void BaseDownloadList::openPropertiesWindow(const juce::String& id)
{
    // A fresh record: the one taken when the menu opened may be outdated or gone.
    const auto status = manager.findDownloadStatus(id);
    if (! status)
    {
        log("download " + id + " is no longer in the list; no properties to show");
        return;
    }
    propertiesWindow = std::make_unique<DownloadSettings>(*status, manager);
    propertiesWindow->openDialogWindow(Languages::getInstance()->_get("Menu_Properties"));
}
