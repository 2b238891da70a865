#pragma once

#include "AddDownloadDialogSlot.h"
#include "ClipboardText.h"
#include "DialogFactory.h"
#include "DownloadList.h"
#include "DownloadTable.h"
#include "FooterComponent.h"
#include "KelLogger.h"
#include "KelTextEditor.h"
#include "KelToolbar.h"
#include "LinkIntake.h"
#include "LogViewer.h"
#include "MainPrompts.h"
#include "Manager.h"
#include "SelfUpdate.h"
#include "SettleTimer.h"
#include "Toasts.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <deque>
#include <functional>
#include <memory>
#include <optional>

class DownloadUpdate;

// The content of the main window: the top toolbar, the search box, the download views (a list
// and a table, one shown at a time) and the queue footer. It keeps the toolbar in step with the
// selection, shows the total speed, watches the clipboard for links, hands the links that come
// from the browser extension, the clipboard or a drop to its link intake, and reacts when a
// download ends or an update check answers. Message thread only.
//
// Dialogs it opens are never deleted while the user works in them: a browser link or a login
// request that finds its dialog on screen waits in line and opens once that dialog is closed.
class KelComponent : public juce::Component,
                     public juce::Timer,
                     private KelToolbarListener,
                     private juce::TextEditor::Listener,
                     private DownloadList::Listener,
                     private FooterComponent::QueueSelectorListener,
                     public Manager::Listener,
                     public juce::TextDragAndDropTarget,
                     public juce::FileDragAndDropTarget
{
public:
    // What the component works with; the program passes its own, tests pass fakes.
    struct Services
    {
        Manager& manager;
        ClipboardText& clipboard;
        Toasts& toasts;
        DialogFactory& dialogs;
        MainPrompts& prompts;
        KelLogger* logger = nullptr;         // the log the log viewer shows; none shows nothing
        std::function<void()> showMainWindow; // makes the main window visible and brings it up
        SelfUpdate::Environment updateEnvironment;
        // The text the drag just dropped on the component offered, as it offered it; empty when it
        // cannot be read, and then a dropped link list is taken as the framework decoded it. No
        // text at all when it was refused: the drop then adds nothing.
        std::function<std::optional<juce::String>(juce::Component&)> offeredDropText;
    };

    static constexpr int tickMilliseconds = 250;
    static constexpr int defaultWidth = 400;
    static constexpr int defaultHeight = 600;
    static constexpr int toolbarHeight = 50;
    static constexpr int searchSpacing = 10;
    static constexpr int searchHeight = 32;
    static constexpr int searchX = 5;
    static constexpr int footerHeight = 32;

    explicit KelComponent(Services services);
    ~KelComponent() override;

    void paint(juce::Graphics& g) override;
    void resized() override;
    void mouseEnter(const juce::MouseEvent& event) override;
    void mouseMove(const juce::MouseEvent& event) override;
    void mouseDown(const juce::MouseEvent& event) override;
    void parentHierarchyChanged() override;

    // true: the table is shown; false: the list.
    void setGridMode(bool grid);
    bool isGridMode() const { return gridMode; }

    void updateToolbarButtons();

    // The footer's speed text for these downloads: the sum of their rates per second, or nothing
    // while none transfers.
    static juce::String formatTotalSpeed(const juce::Array<DownloadSummary>& downloads);

    // The 250 ms tick: buttons, total speed, clipboard watch and the dialogs waiting in line. It
    // runs only while something may change without telling (rows that run or wait, a tooltip
    // window to drop, dialogs waiting in line) and stops otherwise; a change of the list, of the
    // clipboard or of the window starts it again.
    void timerCallback() override;
    bool isTicking() const { return isTimerRunning(); }

    void toolbarItemClicked(int commandId) override;

    void onDownloadComplete(DownloadStatus status) override;
    void onListChanged() override;
    void onNewVersionAvailable(Updater::Info* info, bool manual) override;

    bool isInterestedInTextDrag(const juce::String& text) override;
    void textDropped(const juce::String& text, int x, int y) override;
    bool isInterestedInFileDrag(const juce::StringArray& files) override;
    void filesDropped(const juce::StringArray& files, int x, int y) override;

    KelToolbar& getToolbar() { return toolbar; }
    FooterComponent& getFooter() { return footer; }
    DownloadList& getListView() { return listView; }
    DownloadTable& getTableView() { return tableView; }
    KelTextEditor& getSearchBox() { return searchBox; }
    BaseDownloadList& getActiveList() { return *activeList; }
    // Receives the browser listener's requests; the component hands it copied and dropped links.
    LinkIntake& getLinkIntake() { return linkIntake; }
    DialogComponent* getAddDownloadDialog() const { return addDownloadDialog.get(); }
    DialogComponent* getSettingsDialog() const { return settingsWindow.get(); }
    DialogComponent* getLoginPrompt() const { return authWindow.get(); }
    LogViewer* getLogViewer() const { return logViewer.get(); }
    // Null while the mouse is not over the window.
    juce::TooltipWindow* getTooltipWindow() const { return tooltipWindow.get(); }
    // How long the pointer may rest over the window before the tooltip window goes.
    static constexpr juce::uint32 tooltipRestMilliseconds = 10000;
    // Writes the size once a resize has come to rest (tests fire it with flush).
    SettleTimer& getLayoutSettle() { return layoutSettle; }
    int getNumWaitingLogins() const { return (int) waitingLogins.size(); }

private:
    void textEditorTextChanged(juce::TextEditor& editor) override;
    void onSelectedRowChanged(DownloadList* list) override;
    void selectedQueueChanged(int queueId) override;

    static int readStoredSize(const char* key, int defaultValue);
    void storeSetting(const char* key, long long value);
    void storeLayout();
    void updateSpeedText();
    void watchClipboard();
    void keepTicking();
    bool needsTick() const;
    void watchWindowForTooltips();
    void pointerActive();
    void dropTooltipWindowOnceMouseLeftOrRests();
    void readClipboard();
    void clipboardTextArrived(const std::optional<juce::String>& text);

    // Moves the selected downloads one shown row up (or down); the selection stays on them.
    void moveSelection(bool up);
    void scheduleSelection();
    void openSettingsWindow();
    void openLogViewer();

    // What a click on a toast about a download does.
    void showMainWindow();

    void handleUnauthorized(const DownloadStatus& status, bool alertsOn);
    // Starts the download again with the saved login of its host when that login differs in
    // both parts from the refused one; false when the user has to be asked instead.
    bool retryWithSavedLogin(const DownloadInfo& info);
    void openLoginPrompt(const DownloadInfo& download);
    std::optional<DownloadInfo> findStillUnauthorized(const juce::String& id);
    void openWaitingDialogs();

    void askAboutUpdate(const Updater::Info& info);
    void openUpdateWindow(const Updater::Info& info);

    void showToast(const juce::String& titleKey, const juce::String& message, Toasts::Icon icon,
                   std::function<void(KelComponent&)> onClick);

    Services services;

    KelToolbar toolbar;
    FooterComponent footer;
    DownloadList listView;
    DownloadTable tableView;
    KelTextEditor searchBox;
    std::unique_ptr<juce::TooltipWindow> tooltipWindow;
    juce::Component::SafePointer<juce::Component> tooltipWatchedWindow;
    juce::uint32 lastPointerActivity = 0;
    juce::uint64 seenClipboardChange = 0;
    bool clipboardReadPending = false;
    bool clipboardBaselineTaken = false;
    BaseDownloadList* activeList = nullptr;
    bool gridMode = false;

    AddDownloadDialogSlot addDownloadDialog { services.dialogs };
    LinkIntake linkIntake { { services.manager, services.toasts, addDownloadDialog, [this] { showMainWindow(); },
                              [this] { keepTicking(); } } };
    std::unique_ptr<DialogComponent> settingsWindow;
    std::unique_ptr<DialogComponent> authWindow;
    std::unique_ptr<LogViewer> logViewer;
    std::unique_ptr<DownloadUpdate> updateWindow; // while open; destroying it stops the download
    // While the update question or the update window is open, another check's result is dropped.
    bool updateInteractionOpen = false;

    std::deque<juce::String> waitingLogins; // download ids, each at most once

    SettleTimer layoutSettle;
    bool layoutWriteFailed = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(KelComponent)
};
