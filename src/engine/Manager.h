#pragma once

#include "Download.h"
#include "DownloadMover.h"
#include "DownloadRowWriter.h"
#include "DownloadSaver.h"
#include "DownloadStatusReader.h"
#include "DownloadStopper.h"
#include "ListedDownloads.h"
#include "ManagerListeners.h"
#include "PassDuties.h"
#include "PassPacer.h"
#include "QueueSet.h"
#include "ResetsAndRemovals.h"
#include "SpeedLimit.h"
#include "StartStopPass.h"
#include "StoredOrder.h"
#include "UpdateCheckRequests.h"

#include "DownloadStatus.h"
#include "DownloadSummary.h"
#include "QueueInfo.h"

#include <juce_core/juce_core.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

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
// Downloads are addressed by id everywhere; pointers to them never leave the manager and the
// classes it owns for its concerns: the list and its order
// (ListedDownloads), the queues (QueueSet), the status snapshots (DownloadStatusReader), the rules
// that start and stop downloads (StartStopPass), stopping a download within a bound
// (DownloadStopper), the queued resets and removals (ResetsAndRemovals), the file moves
// (DownloadMover), the update-check requests (UpdateCheckRequests), the listeners
// (ManagerListeners), and for the thread, when it passes next (PassPacer) and what it does at
// each pass and at shut-down (PassDuties).
//
// Locks, in the only order in which they are ever nested: lock, then a download's infoLock,
// then the row writer's lock, then the database lock. No download thread is ever waited for
// while lock is held, and no download's listener call takes lock.
// The classes it owns that keep state are guarded by lock too, which they take themselves (it is
// recursive); each one's header says which of its calls run on which thread.
class Manager : public juce::Thread,
                public Download::Listener,
                public DownloadSaver,
                private DownloadMover::Owner,
                private PassPacer::Owner,
                private ResetsAndRemovals::Owner,
                private StartStopPass::Owner
{
public:
    // Observers of the manager. Every call arrives on the message thread.
    using Listener = ManagerListener;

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
    juce::uint64 getChangeCount() const noexcept { return pacer.getChangeCount(); }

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
    // Delivers a check's result to the listeners on the message thread.
    void postNewVersionAvailable(std::unique_ptr<Updater::Info> info, bool manual);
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

    // Guards the download list, the queues, and the lists and flags of the classes it owns.
    juce::CriticalSection lock;

    JUCE_DECLARE_SINGLETON(Manager, false)

private:
    // Runs action with the file opener and the download's destination; false when the download is
    // unknown or has no destination yet.
    bool withDestination(const juce::String& id,
                         const std::function<bool(FileOpener&, const juce::File&)>& action);

    // Lookups by id never walk the list; callers hold lock.
    Download* find(const juce::String& id);
    Queue* findQueue(int queueId) { return queues.find(queueId); }
    Queue* queueFor(int queueId) { return queues.queueFor(queueId); }

    std::unique_ptr<Download> createDownload(const DownloadInfo& info);
    Download* append(DownloadInfo& info, bool isListed);
    // Takes downloads that never ran out of the list, with their rows; the caller holds lock.
    std::vector<std::unique_ptr<Download>> takeOutUnstarted(const juce::StringArray& ids);
    void removeListed(bool onlyFinished);
    // Changes the listed download under lock, then stores it; an unknown id changes nothing.
    void edit(const juce::String& id, const std::function<void(Download&)>& change);
    // Runs one of the list's moves; saves the order when the download moved.
    int reorder(const std::function<ListedDownloads::Move()>& move);
    void wire(Download& download) override;
    int resolveQueueId(int queueId) { return queues.resolve(queueId); }

    // What the classes the manager owns need of it.
    Download* findDownload(const juce::String& id) override;
    bool isHeldForMove(const juce::String& id) override;
    bool writeRow(Download& download) override;
    std::vector<std::unique_ptr<Download>> unlist(const juce::Array<Download*>& leaving) override;
    juce::StringArray deleteRows(const juce::StringArray& ids) override;
    void saveOrderLogged() override;
    void writeOrder(bool logFailure);
    bool hasWorkWaiting(const juce::String& id) override;
    bool isExiting() override;

    // The thread's work.
    void markChanged() override;
    bool hasQueuedWork() override;
    // The manager's side of the thread's steps.
    PassDuties::Steps passSteps();
    // Stores the rows of the running downloads, or of every download, in one write.
    void saveDownloads(bool onlyRunning);
    bool isLeavingStopWait();

    const Environment environment;
    std::shared_ptr<CurlGlobal> curl;
    std::unique_ptr<DownloadCallbackGate> gate;
    DownloadRowWriter rowWriter;
    std::shared_ptr<ManagerListeners> listeners;
    DownloadStopper stopper;
    ResetsAndRemovals removals;
    DownloadMover moves;
    UpdateCheckRequests updateChecks;

    // Guarded by lock.
    ListedDownloads downloads { lock };
    QueueSet queues { lock };
    DownloadStatusReader statusReader;
    StartStopPass startStop;

    const std::shared_ptr<SpeedLimit> globalSpeedLimit;
    StoredOrder storedOrder;

    // The thread: when it passes next (and the change count), what it does then.
    PassPacer pacer;
    PassDuties duties;
    bool isShuttingDown = false; // the thread's own

    JUCE_DECLARE_NON_COPYABLE(Manager)
};
