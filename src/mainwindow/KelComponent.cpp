#include "KelComponent.h"

#include "Db.h"
#include "DbError.h"
#include "DisplayText.h"
#include "DownloadListener.h"
#include "DownloadRowText.h"
#include "DownloadUpdate.h"
#include "ErrorNotice.h"
#include "Languages.h"
#include "LoginInfo.h"
#include "MainToolbarCommand.h"
#include "Scheduler.h"
#include "Settings.h"
#include "UpdateChoice.h"
#include "Utf8Text.h"

namespace
{
juce::String tr(const char* key)
{
    return Languages::getInstance()->_get(key);
}

void log(const juce::String& text)
{
    juce::Logger::writeToLog(text);
}

bool isUnauthorized(int status, const DownloadInfo& info)
{
    return status == DownloadStatus::failed && info.needsSiteLogin();
}
}

KelComponent::KelComponent(Services servicesToUse)
    : services(std::move(servicesToUse)),
      footer(services.manager, services.dialogs),
      listView(services.manager),
      tableView(services.manager),
      layoutSettle([this] { storeLayout(); })
{
    setSize(readStoredSize("window_width", defaultWidth), readStoredSize("window_height", defaultHeight));

    if (auto* listener = DownloadListener::getInstanceWithoutCreating())
        listener->messageListeners.addIfNotAlreadyThere(&linkIntake);
    services.manager.addListener(this);

    addAndMakeVisible(toolbar);
    // setGridMode shows one view; a view reads the rows whenever it is shown.
    addChildComponent(listView);
    addAndMakeVisible(footer);
    addAndMakeVisible(searchBox);
    addChildComponent(tableView);
    // The tooltip window exists only while the mouse is over the window (see mouseEnter).
    watchWindowForTooltips();

    footer.addQueueSelectorListener(this);
    searchBox.addListener(this);
    toolbar.listeners.add(this);
    listView.addListener(this);
    // The list view tells its selection through the listener above.
    tableView.onSelectionChanged = [this] { updateToolbarButtons(); };

    searchBox.setIndents(10, 9);
    searchBox.setFont(searchBox.getFont().boldened());
    searchBox.placeholderText = tr("Search_Downloads");

    // A link already on the clipboard at start-up was copied before; it is not announced. With
    // watching off the clipboard's owner is asked nothing: a copy made later is new anyway.
    seenClipboardChange = services.clipboard.getChangeCount();
    juce::Component::SafePointer<KelComponent> self(this);
    services.clipboard.setChangeListener([self] {
        if (auto* component = self.getComponent())
            component->keepTicking();
    });
    if (Settings::getInt("monitor_clipboard_for_links") != 0)
        readClipboard();
    else
        clipboardBaselineTaken = true;

    startTimer(tickMilliseconds);
    setGridMode(Settings::getInt("grid_mode") == 1);
}

KelComponent::~KelComponent()
{
    stopTimer();
    services.clipboard.setChangeListener({});
    layoutSettle.flush();
    logViewer.reset();
    updateWindow.reset();
    authWindow.reset();
    settingsWindow.reset();
    addDownloadDialog.close();

    services.manager.removeListener(this);
    if (auto* listener = DownloadListener::getInstanceWithoutCreating())
        listener->messageListeners.removeFirstMatchingValue(&linkIntake);
    listView.removeListener(this);
    searchBox.removeListener(this);
    if (tooltipWatchedWindow != nullptr)
        tooltipWatchedWindow->removeMouseListener(this);
}

//==================================================================================================
// Layout and modes

int KelComponent::readStoredSize(const char* key, int defaultValue)
{
    // A damaged value must not shrink the window to nothing.
    const int stored = Settings::getInt(key);
    return stored >= 1 ? stored : defaultValue;
}

void KelComponent::storeSetting(const char* key, long long value)
{
    // The start and every settled resize come here; a value already stored costs no commit.
    if (Settings::getString(key) == juce::String(value))
        return;

    try
    {
        Db::getInstance()->setSetting(key, value);
        layoutWriteFailed = false;
    }
    catch (const DbError& error)
    {
        // Every resize would fail the same way: one line per run of failures is enough.
        if (! layoutWriteFailed)
            log("The setting " + juce::String(key) + " could not be stored: " + Utf8Text::fromCString(error.what()));
        layoutWriteFailed = true;
    }
}

void KelComponent::paint(juce::Graphics& g)
{
    const bool hasColour = getLookAndFeel().isColourSpecified(juce::ResizableWindow::backgroundColourId);
    g.fillAll(hasColour ? getLookAndFeel().findColour(juce::ResizableWindow::backgroundColourId) : juce::Colours::black);
}

void KelComponent::storeLayout()
{
    storeSetting("window_width", getWidth());
    storeSetting("window_height", getHeight());
}

void KelComponent::resized()
{
    // A resize reports every step; the size is written once the steps have stopped.
    layoutSettle.changed();

    auto area = getLocalBounds();
    toolbar.setBounds(area.removeFromTop(juce::jmin(area.getHeight(), toolbarHeight)));

    if (! gridMode)
    {
        area.removeFromTop(juce::jmin(area.getHeight(), searchSpacing));
        const auto row = area.removeFromTop(juce::jmin(area.getHeight(), searchHeight));
        searchBox.setBounds(searchX, row.getY(), juce::jmax(getWidth() - 2 * searchX, 0), row.getHeight());
        area.removeFromTop(juce::jmin(area.getHeight(), searchSpacing));
    }

    footer.setBounds(area.removeFromBottom(juce::jmin(area.getHeight(), footerHeight)));

    if (gridMode)
        tableView.setBounds(area);
    else
        listView.setBounds(area);
}

void KelComponent::setGridMode(bool grid)
{
    storeSetting("grid_mode", grid ? 1 : 0);
    gridMode = grid;
    tableView.setVisible(grid);
    listView.setVisible(! grid);
    activeList = grid ? static_cast<BaseDownloadList*>(&tableView) : static_cast<BaseDownloadList*>(&listView);
    resized();
    keepTicking();
}

void KelComponent::updateToolbarButtons()
{
    const auto selected = activeList->getSelectedStatus();
    auto& buttons = toolbar.buttons;
    buttons[MainToolbarCommand::pauseDownloads]->setEnabled(selected.anyNotPaused);
    buttons[MainToolbarCommand::resumeDownloads]->setEnabled(selected.anyPaused);
    for (int id : { MainToolbarCommand::scheduleDownloads, MainToolbarCommand::moveUp, MainToolbarCommand::moveDown })
        buttons[id]->setEnabled(selected.count > 0);
    buttons[MainToolbarCommand::gridMode]->setEnabled(! gridMode);
    buttons[MainToolbarCommand::listMode]->setEnabled(gridMode);
    for (int id : { MainToolbarCommand::addDownload, MainToolbarCommand::settings, MainToolbarCommand::showLog })
        buttons[id]->setEnabled(true);
}

//==================================================================================================
// The tick

void KelComponent::mouseEnter(const juce::MouseEvent&)
{
    pointerActive();
}

void KelComponent::mouseMove(const juce::MouseEvent&)
{
    pointerActive();
}

void KelComponent::mouseDown(const juce::MouseEvent&)
{
    pointerActive();
}

// The framework's tooltip window polls the mouse several times a second for as long as it exists,
// so it is made when the mouse comes in or moves, and dropped on the first tick after the mouse
// left or once it has rested long enough for any tip to have been read.
void KelComponent::pointerActive()
{
    lastPointerActivity = juce::Time::getMillisecondCounter();
    if (tooltipWindow != nullptr)
        return;
    tooltipWindow = std::make_unique<juce::TooltipWindow>();
    addChildComponent(*tooltipWindow, getIndexOfChildComponent(&tableView));
    tooltipWindow->setVisible(true);
    tooltipWindow->setOpaque(false);
    keepTicking(); // which drops it once the mouse left
}

void KelComponent::parentHierarchyChanged()
{
    watchWindowForTooltips();
}

// The title bar's buttons belong to the window around this component and have tips of their own,
// so the mouse is followed over the whole window.
void KelComponent::watchWindowForTooltips()
{
    auto* window = getTopLevelComponent();
    if (window == tooltipWatchedWindow.getComponent())
        return;
    if (tooltipWatchedWindow != nullptr)
        tooltipWatchedWindow->removeMouseListener(this);
    tooltipWatchedWindow = window;
    window->addMouseListener(this, true);
}

void KelComponent::dropTooltipWindowOnceMouseLeftOrRests()
{
    if (tooltipWindow == nullptr)
        return;
    const bool rests = juce::Time::getMillisecondCounter() - lastPointerActivity >= tooltipRestMilliseconds;
    if (rests || ! getTopLevelComponent()->isMouseOverOrDragging(true))
        tooltipWindow.reset();
}

void KelComponent::timerCallback()
{
    dropTooltipWindowOnceMouseLeftOrRests();
    updateToolbarButtons();
    updateSpeedText();
    watchClipboard();
    openWaitingDialogs();
    if (! needsTick())
        stopTimer();
}

bool KelComponent::needsTick() const
{
    // The shown view ticks while its rows run or wait: the speed and the buttons follow them.
    // The settings tell nobody of a change; the clipboard watch may have been switched on there.
    return tooltipWindow != nullptr || activeList->isTimerRunning() || linkIntake.getNumWaitingLinks() > 0
        || ! waitingLogins.empty() || clipboardReadPending || DialogFactory::isOnScreen(settingsWindow.get());
}

void KelComponent::keepTicking()
{
    if (! isTimerRunning())
        startTimer(tickMilliseconds);
}

void KelComponent::onListChanged()
{
    keepTicking();
}

juce::String KelComponent::formatTotalSpeed(const juce::Array<DownloadSummary>& downloads)
{
    double total = 0;
    for (const auto& download : downloads)
        total += download.downloadRate;
    return total > 0 ? DownloadRowText::formatRate(total) : juce::String();
}

void KelComponent::updateSpeedText()
{
    // The shown view reads every row on its own tick, filters aside; a second read would only
    // take the manager's locks again.
    footer.setSpeedText(formatTotalSpeed(activeList->getAllRows()));
}

void KelComponent::watchClipboard()
{
    // Nothing is asked of the clipboard's owner until something was copied, and never while a
    // read is on its way: a slow owner must not pile reads up.
    if (clipboardReadPending)
        return;
    const auto change = services.clipboard.getChangeCount();
    if (change == seenClipboardChange || Settings::getInt("monitor_clipboard_for_links") == 0)
        return;
    seenClipboardChange = change;
    readClipboard();
}

void KelComponent::readClipboard()
{
    clipboardReadPending = true;
    juce::Component::SafePointer<KelComponent> self(this);
    services.clipboard.readText([self](const std::optional<juce::String>& text) {
        if (auto* component = self.getComponent())
            component->clipboardTextArrived(text);
    });
}

void KelComponent::clipboardTextArrived(const std::optional<juce::String>& text)
{
    clipboardReadPending = false;
    const bool isBaseline = ! clipboardBaselineTaken;
    clipboardBaselineTaken = true;
    if (! text.has_value())
        return; // the owner did not answer; the next copy is read again
    if (isBaseline)
        linkIntake.keepClipboardBaseline(*text);
    else
        linkIntake.takeCopiedText(*text);
}

void KelComponent::showToast(const juce::String& titleKey, const juce::String& message, Toasts::Icon icon,
                             std::function<void(KelComponent&)> onClick)
{
    juce::Component::SafePointer<KelComponent> self(this);
    services.toasts.show(Languages::getInstance()->_get(titleKey), message, icon, [self, onClick] {
        if (auto* component = self.getComponent())
            onClick(*component);
    });
}

//==================================================================================================
// Commands

void KelComponent::toolbarItemClicked(int commandId)
{
    switch (commandId)
    {
        case MainToolbarCommand::addDownload:
            addDownloadDialog.openEmpty();
            break;
        case MainToolbarCommand::resumeDownloads:
            for (const auto& id : activeList->getSelectedIds())
                services.manager.resumeDownload(id);
            break;
        case MainToolbarCommand::pauseDownloads:
            for (const auto& id : activeList->getSelectedIds())
                services.manager.pauseDownload(id);
            break;
        case MainToolbarCommand::settings:
            openSettingsWindow();
            break;
        case MainToolbarCommand::scheduleDownloads:
            scheduleSelection();
            break;
        case MainToolbarCommand::showLog:
            openLogViewer();
            break;
        case MainToolbarCommand::moveUp:
            moveSelection(true);
            break;
        case MainToolbarCommand::moveDown:
            moveSelection(false);
            break;
        case MainToolbarCommand::gridMode:
            setGridMode(true);
            break;
        case MainToolbarCommand::listMode:
            setGridMode(false);
            break;
        default:
            break;
    }
    activeList->refresh();
    updateToolbarButtons();
}

void KelComponent::moveSelection(bool up)
{
    const auto selectedIds = activeList->getSelectedIds();
    const auto rows = activeList->getSelectedRowIndexes();
    const int count = rows.size();
    const int lastRow = activeList->getNumShownRows() - 1;
    for (int k = 0; k < count; ++k)
    {
        // Nearest the edge first; the selected rows that form one block at that edge stay.
        const int row = rows[up ? k : count - 1 - k];
        const bool inBlockAtEdge = up ? row <= k : row >= lastRow - k;
        if (inBlockAtEdge)
            continue;
        if (const auto* download = activeList->getShownRow(row))
        {
            if (up)
                services.manager.moveDownloadUp(download->id);
            else
                services.manager.moveDownloadDown(download->id);
        }
    }
    // The manager's index counts hidden rows too; the selection follows the downloads instead.
    activeList->refresh();
    activeList->selectDownloads(selectedIds);
}

void KelComponent::scheduleSelection()
{
    const auto ids = activeList->getSelectedIds();
    if (ids.isEmpty())
        return;
    activeList->openScheduleSettingsWindow(ids, Scheduler::getDefault(true, Settings::getString("default_schedule")));
}

void KelComponent::openSettingsWindow()
{
    DialogFactory::keepAndOpen(services.dialogs.createSettingsDialog(), settingsWindow, "Header_Settings",
                               "settings dialog");
}

void KelComponent::openLogViewer()
{
    logViewer = std::make_unique<LogViewer>(services.logger);
    logViewer->openDialogWindow(tr("Header_LogViewer"));
}

void KelComponent::textEditorTextChanged(juce::TextEditor& editor)
{
    for (auto* view : { static_cast<BaseDownloadList*>(&listView), static_cast<BaseDownloadList*>(&tableView) })
    {
        view->searchText = editor.getText();
        view->updateFilteredResults();
    }
}

void KelComponent::selectedQueueChanged(int queueId)
{
    for (auto* view : { static_cast<BaseDownloadList*>(&listView), static_cast<BaseDownloadList*>(&tableView) })
    {
        view->queueFilter = queueId;
        view->updateFilteredResults();
    }
}

void KelComponent::onSelectedRowChanged(DownloadList*)
{
    updateToolbarButtons();
}

//==================================================================================================
// Drops: the intake decides what they add

bool KelComponent::isInterestedInTextDrag(const juce::String&)
{
    return true;
}

void KelComponent::textDropped(const juce::String& text, int, int)
{
    linkIntake.addDroppedText(text);
}

bool KelComponent::isInterestedInFileDrag(const juce::StringArray& files)
{
    return LinkIntake::hasLinksAmongDroppedEntries(files);
}

void KelComponent::filesDropped(const juce::StringArray& files, int, int)
{
    linkIntake.addDroppedEntries(files, services.offeredDropText ? services.offeredDropText(*this) : juce::String());
}

void KelComponent::showMainWindow()
{
    if (services.showMainWindow)
        services.showMainWindow();
}

//==================================================================================================
// Engine events

void KelComponent::onDownloadComplete(DownloadStatus status)
{
    // The alert switch governs what is shown; clearing and the silent login retry are switches
    // and rules of their own.
    const bool alertsOn = Settings::getInt("show_alert_when_download_finishes") != 0;
    const auto& info = status.info;
    const auto name = DisplayText::forFileName(juce::File(info.destination).getFileName());
    const auto openMainWindow = [](KelComponent& component) { component.showMainWindow(); };

    if (status.status == DownloadStatus::finished)
    {
        if (alertsOn)
            showToast("Download_Complete", name, Toasts::Icon::success, openMainWindow);
        if (Settings::getInt("auto_clear_finished_downloads") != 0)
            services.manager.removeDownload(info.id);
        return;
    }
    if (status.status != DownloadStatus::failed)
        return;

    if (isUnauthorized(status.status, info))
    {
        handleUnauthorized(status, alertsOn);
        return;
    }
    if (alertsOn)
        showToast("Download_Failed", name, Toasts::Icon::error, openMainWindow);
}

bool KelComponent::retryWithSavedLogin(const DownloadInfo& info)
{
    const auto saved = Db::getInstance()->getLogin(LoginInfo::domainOf(info.source));

    // A saved login that differs in both parts from the one refused is tried once, silently; a
    // second refusal then carries that login and asks the user.
    if (saved == nullptr || saved->username == info.username || saved->password == info.password)
        return false;

    DownloadInfo copy(info);
    copy.username = saved->username;
    copy.password = saved->password;
    copy.needsInfo = true;
    services.manager.updateDownload(copy);
    services.manager.resetDownload(info.id);
    return true;
}

void KelComponent::handleUnauthorized(const DownloadStatus& status, bool alertsOn)
{
    const auto& info = status.info;
    if (retryWithSavedLogin(info) || ! alertsOn)
        return;

    if (DialogFactory::isOnScreen(authWindow.get()))
    {
        if (std::find(waitingLogins.begin(), waitingLogins.end(), info.id) == waitingLogins.end())
            waitingLogins.push_back(info.id);
        keepTicking();
        return;
    }
    openLoginPrompt(info);
}

void KelComponent::openLoginPrompt(const DownloadInfo& download)
{
    DialogFactory::keepAndOpen(services.dialogs.createLoginPrompt(download), authWindow, "Header_AuthRequired",
                               "login prompt");
}

std::optional<DownloadInfo> KelComponent::findStillUnauthorized(const juce::String& id)
{
    const auto current = services.manager.findDownloadStatus(id);
    if (! current.has_value() || ! isUnauthorized(current->status, current->info))
        return std::nullopt;
    return current->info;
}

void KelComponent::openWaitingDialogs()
{
    linkIntake.openNextWaitingLink();

    while (! waitingLogins.empty() && ! DialogFactory::isOnScreen(authWindow.get()))
    {
        const auto id = waitingLogins.front();
        waitingLogins.pop_front();
        // A download that left the list, or was retried meanwhile, needs no prompt any more; a
        // login saved while it waited (often in the prompt before it) is tried first.
        const auto current = findStillUnauthorized(id);
        if (! current.has_value() || retryWithSavedLogin(*current))
            continue;
        openLoginPrompt(*current);
        break;
    }
}

void KelComponent::onNewVersionAvailable(Updater::Info* info, bool manual)
{
    if (info == nullptr)
        return;
    if (updateInteractionOpen)
    {
        log("An update check answered while the update question or window is open; the answer was dropped");
        return;
    }

    if (! info->updateAvailable)
    {
        log("Already using the latest version (" + juce::String(info->currentVersion) + ")");
        if (manual)
            services.prompts.showMessage(tr("Update_ConfirmTitle"), tr("Update_RunningLatest"), tr("Button_OK"));
        return;
    }

    log("A new version is available (" + juce::String(info->version) + ")");
    if (info->version != Settings::getInt("update_skip_version") || manual)
        askAboutUpdate(*info);
    else
        log("User requested to skip this version");
}

void KelComponent::askAboutUpdate(const Updater::Info& info)
{
    // The question runs a nested loop in which anything may happen, also the end of this
    // component: only a still-living component is touched afterwards.
    juce::Component::SafePointer<KelComponent> self(this);
    updateInteractionOpen = true;
    const int choice = services.prompts.askToUpdate();
    if (self == nullptr)
        return;
    updateInteractionOpen = false;

    if (choice == UpdateChoice::updateNow)
        openUpdateWindow(info);
    else if (choice == UpdateChoice::skipVersion)
    {
        try
        {
            Db::getInstance()->setSetting("update_skip_version", (long long) info.version);
        }
        catch (const DbError& error)
        {
            ErrorNotice::show(Utf8Text::fromCString(error.what()));
        }
    }
}

void KelComponent::openUpdateWindow(const Updater::Info& info)
{
    // Without a loop of its own the window leaves every quit to the program's one loop, whose
    // shut-down then destroys the window with this component.
    updateInteractionOpen = true;
    updateWindow = std::make_unique<DownloadUpdate>(info, services.updateEnvironment);
    updateWindow->open([this] {
        updateInteractionOpen = false;
        updateWindow.reset();
    });
}
