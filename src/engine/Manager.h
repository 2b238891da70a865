#pragma once

#include "Download.h"
#include "DownloadRowWriter.h"
#include "DownloadSaver.h"
#include "PendingIds.h"
#include "Queue.h"
#include "SpeedLimit.h"

#include "DownloadStatus.h"
#include "DownloadSummary.h"
#include "QueueInfo.h"

#include <juce_core/juce_core.h>

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

// The update check's result type comes with the update check; until that is part of the build
// the manager's listeners have no slot for it.
#if __has_include("Updater.h")
#include "UpdateCheck.h"
#include "Updater.h"
#define KEL_MANAGER_HAS_UPDATER 1
#endif

class CurlGlobal;
class DownloadCallbackGate;
class TransferSettings;
class FileOpener;

// The owner of every download and every queue. The list order of the downloads is their
// priority. Its thread, "KEL_Manager", is the only place where downloads are started; it stops
// the ones that should not run, carries out queued resets and removals, saves the running ones
// periodically and applies the program-wide speed limit. At shut-down it stops every download
// in parallel and saves them all.
//
// Downloads are addressed by id everywhere; pointers to them never leave the manager.
//
// Locks, in the only order in which they are ever nested: lock, then a download's infoLock,
// then the row writer's lock, then the database lock. No download thread is ever waited for
// while lock is held, and no download's listener call takes lock.
class Manager : public juce::Thread, public Download::Listener, public DownloadSaver
{
public:
    // Observers of the manager. Every call arrives on the message thread.
    class Listener
    {
    public:
        virtual void onQueuesUpdated() {}
        virtual void onCategoriesUpdated() {}
        // A download's thread has ended (finished, failed or stopped).
        virtual void onDownloadComplete(DownloadStatus /*status*/) {}
        // The change count has grown (see getChangeCount): one call for a burst of changes, so a
        // view can sleep until there is something new to read.
        virtual void onListChanged() {}
#if KEL_MANAGER_HAS_UPDATER
        // The info is valid during the call only.
        virtual void onNewVersionAvailable(Updater::Info* /*info*/, bool /*manual*/) {}
#endif

    protected:
        ~Listener() = default;
    };

    // The manager's waits; tests shorten them, the program keeps the defaults.
    struct Timing
    {
        int tickMilliseconds = 1000;          // how often downloads are started and stopped
        int saveIntervalMilliseconds = 60000; // how often running downloads are saved
        int downloadStopMilliseconds = 3000;  // how long a stop waits for a download's thread
        int threadStopMilliseconds = 10000;   // how long the destructor waits for this thread
        int passMilliseconds = 100;           // the pause between two passes of the thread
    };

    struct Environment
    {
        Timing timing;
        Download::Timing downloadTiming;
        TransferSettings* transferSettings = nullptr; // none: the program's stored settings
        FileOpener* fileOpener = nullptr;             // none: the desktop's opener
        // false: update-check requests wait for a hook (setUpdateCheckHook) instead of asking the
        // feed; for tests that must not reach out.
        bool checkForUpdates = true;
        // How a moved download's file gets to its new place; none: FileMover.
        std::function<juce::Result(const juce::File& source, const juce::File& target)> moveFile;
    };

    Manager();
    explicit Manager(Environment environment);

    // Stops this thread (which stops and saves every download), empties the probe pool and
    // frees every queue and download. Threads are never killed: a download that does not stop
    // within every bound is left to end with the process, cut off from this manager.
    ~Manager() override;

    // Start-up: loads the queues (creating the main queue when there is none), the downloads and
    // their stored order, then starts the thread. Database errors while reading reach the caller.
    void init();

    //==============================================================================================
    // Downloads, by id. An id that names no download changes nothing.

    // Appends a new download at the end of the list and stores it and the order. A queue id that
    // names no queue becomes 1, and a login in the link moves into the record's login
    // (DownloadInfo::takeLoginOutOfLinks), in the caller's record too. A record whose id is
    // already in the list is refused (logged).
    void addDownload(DownloadInfo& info);

    // What becomes of a batch whose rows could not all be stored.
    enum class IfNotStored
    {
        keep, // listed all the same; their rows are written again at their next save
        drop  // none of the batch stays listed or stored: whoever handed the links over keeps them
    };

    // Adds each record as addDownload does (a repeated id, also within the batch, is refused),
    // storing every new row in one write and the order once, however many links there are.
    // True when every record is in the list and its row was stored.
    bool addDownloads(juce::Array<DownloadInfo>& infos, IfNotStored ifNotStored = IfNotStored::keep);

    // Queued for the thread: a running download is stopped first, then reset (progress cleared,
    // partial file deleted) and saved; it stays in the list. Asking twice before the thread gets
    // to it resets once; a download whose removal is queued is not reset.
    void resetDownload(const juce::String& id);

    // Queued for the thread: a running download is stopped first, then its row and object are
    // deleted and the order is saved. The file on disk stays. Asking twice removes once.
    // Removals asked for together are carried out together: the running ones are stopped at
    // once, every row goes in one transaction and the order is saved once.
    void removeDownload(const juce::String& id);
    void removeDownloads(const juce::StringArray& ids);
    void removeAllDownloads();
    void removeFinishedDownloads();

    // Marks it paused (a finished download only gets saved again); one that cannot resume loses
    // its progress unless its thread runs. The thread stops a running one within a tick.
    void pauseDownload(const juce::String& id);
    void resumeDownload(const juce::String& id);

    // Clears a failure so that the download is started again when the limits allow.
    void retryDownload(const juce::String& id);

    // Takes over what the user edits of a download (queue, speed limit, login, referrer, headers,
    // schedule, and a request for a new probe while it does not run); its progress stays its own,
    // so an edit made on an old copy never rolls a download back. A schedule that is not switched
    // on is stored empty, in the caller's record too.
    void updateDownload(DownloadInfo& edited);

    void setDownloadQueue(const juce::String& id, int queueId);
    void setDownloadSpeedLimit(const juce::String& id, int bytesPerSecond);
    void setDownloadSchedule(const juce::String& id, const juce::String& scheduleText);

    // Reordering; each saves the order when it changes it. Results are the download's new index
    // (moveDownloadUp: 0 for an unknown id; moveDownloadDown: the last index for an unknown id;
    // the other two: -1 for an unknown id).
    int moveDownloadUp(const juce::String& id);
    int moveDownloadDown(const juce::String& id);
    int moveDownloadToTop(const juce::String& id);
    int moveDownloadToBottom(const juce::String& id);

    // Moves the download's file to path (into it, keeping the file name, when path is a folder)
    // and records the new destination. The move runs on a thread of its own, one move after
    // another; done then receives its result on the message thread. A running download is
    // stopped first and not moved when it does not stop in time. An existing file is never
    // replaced: the moved file takes the first free name with "_1", "_2", ... instead. A
    // download whose file does not exist yet only gets the new destination. A failed move
    // leaves the file and the record as they were (a source that cannot be removed fails it too).
    // The target is stored with the record before the file is touched, so that init finishes or
    // undoes a move the program did not see to its end. A move asked for while another move of
    // the same download is under way follows it. False (and done is never called) for an unknown
    // id or an empty path.
    using MoveDone = std::function<void(const juce::Result& result)>;
    bool moveDownloadTo(const juce::String& id, const juce::String& path, MoveDone done = {});

    // Opens the download's file with its default application (never runs it) / shows it in the
    // file manager. False when there is no such file or nothing could be started.
    bool executeDownload(const juce::String& id);
    bool revealDownload(const juce::String& id);

    bool downloadDestinationExists(const juce::String& id);

    // The snapshot of every download, in list order.
    juce::Array<DownloadStatus> getDownloadsWithStatus();
    DownloadStatus getDownloadStatus(Download* download);

    // The same list with only what the views poll for: no header map, login or chunk table is
    // copied, so the lock is held only briefly even for many downloads.
    juce::Array<DownloadSummary> getDownloadSummaries();

    // A fresh full snapshot of one download; nothing for an unknown id.
    std::optional<DownloadStatus> findDownloadStatus(const juce::String& id);

    // Grows with every change the manager makes or stores: a record, the list and its order, a
    // queue, a download started. It grows after the change, so a reader that takes the count
    // before its read sees a new count after any later change. What running downloads (progress,
    // rate) and the clock (schedules) change between two counts is not counted. Any thread.
    juce::uint64 getChangeCount() const noexcept { return changeCount.load(); }

    //==============================================================================================
    // Queues

    // A copy of the queue's record, or null.
    std::unique_ptr<QueueInfo> getQueue(int queueId);
    // Copies of every queue's record, by ascending id.
    juce::Array<QueueInfo> getQueues();
    // The name the user sees: the main queue's translated name for "<main>", else the stored name.
    static juce::String getQueueName(const QueueInfo& queue);
    // A name that no queue other than queueId bears.
    juce::String getUniqueQueueName(int queueId);

    // Inserts a row (the database gives the id) and registers the queue; returns the record with
    // its id. Database errors reach the caller and register nothing.
    QueueInfo addQueue(QueueInfo info);

    // Inserts the main queue's row under id 1 and registers it; a failed insert is logged and the
    // queue is still registered, so the program works on (the row is tried again at next start).
    QueueInfo addMainQueue();

    // Stores an edited queue, then takes it over (window, limit). Database errors reach the
    // caller and change nothing. An unknown id changes nothing.
    void updateQueue(const QueueInfo& info);

    // Pauses or resumes one queue, or every queue for an id below 1.
    void setQueuePaused(int queueId, bool paused);

    // Deletes a queue (never the main queue) and moves its downloads to queue 1. Database errors
    // reach the caller and change nothing. False when nothing was deleted.
    bool deleteQueue(int queueId);

    // The program-wide limiter that every download feeds; its limit follows max_download_rate.
    std::shared_ptr<SpeedLimit> getGlobalSpeedLimit() const { return globalSpeedLimit; }

    // Writes download_order: the ids in list order joined by ",". Database errors reach the caller.
    void saveOrder();

    //==============================================================================================
    // Listeners (message thread only).
    void addListener(Listener* listener);
    void removeListener(Listener* listener);
    // Calls onQueuesUpdated on every listener now; for the code that edits queues.
    void notifyQueuesUpdated();

    //==============================================================================================
    // Update check: the thread hands every request to the hook, which must return promptly (it
    // starts the check elsewhere). Without a hook the request waits.
    void requestUpdateCheck(bool manual);
    void setUpdateCheckHook(std::function<void(bool manual)> hook);
    bool isUpdateCheckRequested();
    bool isCheckingForUpdates();
#if KEL_MANAGER_HAS_UPDATER
    // Delivers a check's result to the listeners on the message thread.
    void postNewVersionAvailable(std::unique_ptr<Updater::Info> info, bool manual);
#endif
    // The manager's own check: hands the request to the update check's thread and returns at
    // once, so a slow or broken feed never holds up this thread. The result (never an empty
    // one) reaches every listener's onNewVersionAvailable on the message thread.
    void checkForUpdates(bool manual);

    //==============================================================================================
    // Stores the download's record (an older copy never overwrites a newer one). Any thread.
    void saveDownload(Download* download) override;

    // A download's run ended: saves it and tells the listeners on the message thread. Called on
    // the download's thread with its infoLock held; takes no manager lock.
    void onDownloadComplete(Download* download) override;

    void run() override;

    // Guards the download list, the queues, the pending lists and the update-check flags.
    juce::CriticalSection lock;

    JUCE_DECLARE_SINGLETON(Manager, false)

private:
    // Runs action with the file opener and the download's destination; false when the download is
    // unknown or has no destination yet.
    bool withDestination(const juce::String& id,
                         const std::function<bool(FileOpener&, const juce::File&)>& action);
    struct ListenerRegistry;

    enum class Hold
    {
        none,
        paused,
        queuePaused,
        ownSchedule,
        queueSchedule
    };

    // Lookups by id go through byId, never a walk of the list; callers hold lock.
    int indexOf(const juce::String& id);
    Download* find(const juce::String& id);
    Queue* findQueue(int queueId);
    Queue* queueFor(int queueId);
    Hold holdOf(Download& download);
    bool canStart(Download& download);

    // The part of a download's status that its own record decides, read under its infoLock;
    // settleStatus adds its queue's part.
    struct StatusReading
    {
        bool settled = true;
        int status = DownloadStatus::paused;
        double downloadRate = 0;
        bool ownSchedule = false;
        int queueId = 0;
    };
    StatusReading readStatus(Download& download);
    int settleStatus(const StatusReading& reading);

    std::unique_ptr<Download> createDownload(const DownloadInfo& info);
    Download* append(DownloadInfo& info, bool isListed);
    // Takes downloads that never ran out of the list, with their rows; the caller holds lock.
    std::vector<std::unique_ptr<Download>> takeOutUnstarted(const juce::StringArray& ids);
    void removeListed(bool onlyFinished);
    juce::Result carryOutMove(const juce::String& id, const juce::String& path);
    juce::Result moveFileOf(Download& download, const juce::File& current, juce::File& target);
    juce::Result recordMoveTarget(Download& download, const juce::String& target);
    bool settleInterruptedMove(DownloadInfo& record);
    static bool isMoveCancelled();
    void wire(Download& download);
    int resolveQueueId(int queueId);
    void saveOrderLogged();

    // The thread's work.
    enum class ListActivity
    {
        quiet,   // nothing runs or may start unasked: only a change brings work
        waiting, // a download may start on its own (a free slot, its schedule, its queue)
        running
    };
    void markChanged();
    ListActivity surveyList();
    bool hasQueuedWork();
    int millisecondsToNextPass();
    void pass();
    void tick();
    void stopWhatShouldNotRun();
    void enforceConcurrencyLimit();
    void startOneDownload();
    void saveRunningDownloads();
    void carryOutResets();
    void carryOutRemovals();
    // Stops the running ones of these downloads together, each within the same bound; those
    // still running afterwards are returned.
    juce::Array<Download*> stopTogether(const juce::Array<Download*>& candidates, const juce::String& reason);
    void retryRowDeletes();
    // Rows whose delete failed are tried again on a later pass; the caller holds lock.
    void keepForLaterDelete(const juce::StringArray& undeletedIds);
    void applyGlobalSpeedLimit();
    void runUpdateCheckIfRequested();
    void shutDown();
    void guarded(const char* step, const std::function<void()>& work);

    bool stop(Download& download, const juce::String& reason);
    bool waitUntilStopped(Download& download, juce::int64 deadline);
    void postToListeners(std::function<void(Listener&)> call);
    void postChangeNotice();

    static juce::String idOf(Download& download);
    static juce::int64 now();
    static void log(const juce::String& text);

    const Environment environment;
    std::shared_ptr<CurlGlobal> curl;
    std::unique_ptr<DownloadCallbackGate> gate;
    DownloadRowWriter rowWriter;
    std::shared_ptr<ListenerRegistry> listeners;

    std::mutex orderWriteLock;
    std::uint64_t lastOrderWritten = 0; // guarded by orderWriteLock

    // Guarded by lock.
    juce::OwnedArray<Download> downloads;
    std::unordered_map<juce::String, Download*> byId; // every listed download by its id
    PendingIds pendingResets;
    PendingIds pendingDeletes;
    juce::StringArray unfinishedRowDeletes; // removed downloads whose row is still to be deleted
    juce::StringArray heldForMove;          // once per move asked for and not done: not started
    std::uint64_t ordersTaken = 0;          // copies of the order taken for saving
    std::map<int, std::unique_ptr<Queue>> queues;
    bool updateCheckRequested = true;
    bool updateCheckManual = false;
    bool updateCheckRunning = false;
    std::function<void(bool)> updateCheckHook;
#if KEL_MANAGER_HAS_UPDATER
    // Created with the manager when it checks for updates itself; destroyed (its thread joined)
    // after this thread has stopped.
    std::unique_ptr<UpdateCheck> updateCheck;
#endif

    const std::shared_ptr<SpeedLimit> globalSpeedLimit;
    const std::unique_ptr<juce::ThreadPool> mover; // one thread: moves run one after another

    std::atomic<juce::uint64> changeCount { 0 };
    // Set while a change notice waits on the message thread; shared with the notice, which may
    // run after the manager is gone.
    std::shared_ptr<std::atomic<bool>> changeNoticePending = std::make_shared<std::atomic<bool>>(false);

    // The thread's own.
    juce::int64 lastSaveTime = 0;
    juce::int64 lastTickTime = 0;
    std::optional<juce::uint64> quietAtChangeCount; // the list was quiet when the count was this
    ListActivity activityAtTick = ListActivity::waiting;
    bool isShuttingDown = false;

    JUCE_DECLARE_NON_COPYABLE(Manager)
};
