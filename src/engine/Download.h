#pragma once

#include "CurlEasyHandle.h"
#include "CurlMultiHandle.h"
#include "DestinationFile.h"
#include "FileSyncWorker.h"
#include "DownloadSpecInfo.h"
#include "DownloadSpecTicket.h"
#include "RateMeter.h"
#include "ResponseHeaders.h"
#include "SpeedLimit.h"

#include "CurlHeaderList.h"
#include "DownloadInfo.h"
#include "Scheduler.h"

#include <juce_core/juce_core.h>

#include <array>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

class DownloadSaver;
class TransferSettings;

// One download at run time. It owns the download's record and, while its thread runs, probes the
// link when the record needs it, checks and opens the destination, and drives the download's
// chunk transfers through one libcurl multi handle until the file is complete, the download has
// failed or the thread is told to stop.
//
// What the record claims is on disk: a chunk's count in info grows only after its bytes were
// written and made durable, so a count that is saved never runs ahead of the file. The syncs run
// on a worker of their own, so no transfer ever waits for the disk; counts are published when a
// sync that began after their bytes were written has ended.
//
// Speed limits never make the thread sleep inside a transfer: a transfer whose limiters are ahead
// of their allowance is paused, and the loop resumes it once they allow more, so syncing,
// publishing, reading changed limits and stopping go on while it is held.
//
// Locks: infoLock guards info, the running transfers, the schedule, the ids and the speed-limit
// pointers. It comes after the manager's lock and before the database lock, a SpeedLimit's lock
// and the rate meter's lock.
class Download : public juce::Thread
{
public:
    class Listener
    {
    public:
        // Called on the download's own thread, with infoLock held, once a run has ended
        // (complete, failed or stopped); the destination file is closed by then.
        virtual void onDownloadComplete(Download* download) = 0;

    protected:
        ~Listener() = default;
    };

    // The waits and limits of a run. Tests shorten them; the product keeps the defaults.
    struct Timing
    {
        juce::int64 failureBackoffMilliseconds = 30000; // no transfer starts this long after a failure
        int probePollMilliseconds = 100;                // longest wait for the probe between stop checks
        int transferWaitMilliseconds = 100;             // longest wait for network activity
        juce::int64 timeoutCheckMilliseconds = 1000;    // how often stalled transfers are looked for
        juce::int64 syncIntervalMilliseconds = 1000;    // how often written bytes are made durable
        juce::int64 rateSampleMilliseconds = 1000;
        // Failures in a row without any new byte (and restarts from byte 0) before the download
        // is given up as failed.
        int maxFailuresWithoutProgress = 20;
    };

    struct Environment
    {
        DownloadSaver* saver = nullptr;       // stores the record; none: nothing is stored
        TransferSettings* settings = nullptr; // none: the program's stored settings
        Timing timing;
        // Only HTTPS or loopback HTTP addresses are fetched, redirects included; for code that no
        // checksum vouches for.
        bool secureAddressesOnly = false;
        // Called on the sync worker right before each sync of the destination; tests hold a sync
        // here to see that the transfers never wait for it.
        std::function<void()> beforeSync;
    };

    // One running transfer of a chunk. Everything but responseCode and acceptedReply is used on
    // the download's thread only.
    struct ActiveChunk
    {
        enum class Ending
        {
            none,
            reachedEnd,  // the chunk is complete; the server sent more than asked for
            restart,     // the reply showed the download must start again from byte 0
            writeFailed  // the destination refused the bytes
        };

        int index = 0;
        CurlHeaderList requestHeaders; // must outlive the easy handle's transfer
        CurlEasyHandle easy;
        ResponseHeaders responseHeaders;
        Download* owner = nullptr;
        juce::int64 chunkStart = 0;      // the file offset of the chunk's first byte
        juce::int64 target = -1;         // bytes the chunk holds when complete; -1 unknown
        juce::int64 bytesDone = 0;       // the chunk's bytes written so far
        juce::int64 bytesAtStart = 0;
        juce::int64 requestedStart = -1; // the first byte asked for; -1 without a range
        bool http = true;
        bool throughProxy = false;       // a proxy was set when the transfer started
        long responseCode = 0;           // guarded by infoLock
        bool replyChecked = false;
        bool acceptedReply = false;      // guarded by infoLock: data of this reply is written
        Ending ending = Ending::none;
        juce::int64 lastDataTime = 0;
        bool heldByLimit = false;        // guarded by infoLock: paused until the limiters allow more
        std::shared_ptr<SpeedLimit> ownLimit;
        std::shared_ptr<SpeedLimit> queueLimit;
        std::shared_ptr<SpeedLimit> globalLimit;

        // Every limiter the chunk's bytes count against; an entry is null where none applies.
        std::array<SpeedLimit*, 3> getLimits() const { return { ownLimit.get(), queueLimit.get(), globalLimit.get() }; }
    };

    explicit Download(const DownloadInfo& info);
    Download(const DownloadInfo& info, Environment environment);
    // Stops the thread if it still runs; the owner normally stops it first.
    ~Download() override;

    void run() override;

    // "shortId:runId", the prefix of this download's log lines.
    juce::String getId();
    void writeLog(const juce::String& text);

    // Bytes per second while the thread runs, else 0.
    double getDownloadRate();

    // Between runs only: clears progress and failure, asks for a new probe, deletes the
    // destination file when this download holds it, and stores the record.
    void reset();
    // The same without storing the record, for a caller that holds a lock no database write
    // may happen under; it stores the record itself afterwards. False while the thread runs.
    bool clearProgress();

    void setSchedule(const juce::String& text);

    // Complete: no failure, not paused, probed, no transfer running and every byte on disk.
    bool isFinished();
    // The same for a caller that holds infoLock already (a status read of many downloads).
    bool isFinishedLocked() const;

    // The chunk to start next, or -1 (all running or complete, or the connection limit reached).
    int getNextChunk();

    void addListener(Listener* listener);
    void removeListener(Listener* listener);

    // The queue's and the program's limiters; shared, so a limiter stays alive for as long as a
    // transfer still feeds it. Empty for none. Running transfers take a new one from the next
    // pass of the transfer loop.
    void setQueueSpeedLimit(std::shared_ptr<SpeedLimit> limit);
    void setGlobalSpeedLimit(std::shared_ptr<SpeedLimit> limit);

    // A copy of the record taken under infoLock.
    DownloadInfo getInfo();

    juce::CriticalSection infoLock;
    DownloadInfo info;
    Scheduler schedule;

private:
    struct ExitWatcher : juce::Thread::Listener
    {
        explicit ExitWatcher(Download& owner) : download(owner) {}
        void exitSignalSent() override { download.wakeUp(); }
        Download& download;
    };

    struct Restart
    {
        juce::int64 length = -1;
        bool useRanges = false;
        juce::String validator; // of the reply that showed the change; empty when it named none
    };

    static size_t dataCallback(char* data, size_t size, size_t count, void* chunk);

    TransferSettings& getSettings();
    juce::int64 now() const;
    void wakeUp();
    void save();
    void tellListeners();

    void beginRun();
    void fetchInfo();
    void applyProbeResult(const DownloadSpecInfo& result);
    // Called with infoLock held: takes the probed values into the record; false for a failed
    // probe. Gives the folder and the name the file is to be created with.
    bool takeProbeResult(const DownloadSpecInfo& result, juce::File& folder, juce::String& name);
    bool claimDestination(const juce::File& destination);
    void claimNewDestination(const juce::File& folder, const juce::String& name);
    bool prepareDestination();
    void failWith(int error, int httpCode = 0);

    void transferLoop();
    bool isComplete();
    bool isTableComplete() const;
    void handleFinishedTransfers();
    bool judgeFinishedTransfer(ActiveChunk& chunk, CURLcode result, std::optional<juce::int64>& completedStreamLength);
    // cause: the FailureCause of this failure, kept when the streak ends the download.
    void recordFailure(long code, int cause = FailureCause::none);
    void followCurrentLimits();
    void startNextChunk();
    void startChunk(int index);
    void waitAndPerform();
    juce::int64 resumeHeldTransfers();
    static juce::int64 getLimitDelay(const ActiveChunk& chunk);
    long getReceiveBufferSize(const ActiveChunk& chunk) const;
    void stopStalledTransfers();
    void removeChunk(ActiveChunk& chunk, bool keepBytes);
    void restartFromZero();
    // Under infoLock: ends the transfers and clears the record for the restart; false when the
    // download failed instead (the server kept changing its reply).
    bool clearForRestart(const Restart& restart);
    void startSync();
    void publishSyncOutcome(std::optional<bool> outcome);
    void collectSync();
    void syncNow();
    void afterTransfersEnded();
    void dropUnsyncedCounts();
    void wakeTransferLoop();
    void endTransfers();
    juce::int64 getBytesWrittenNow();

    bool checkReply(ActiveChunk& chunk);
    void askOnlyForTheKnownVersion(ActiveChunk& chunk);
    bool ftpFileChanged(ActiveChunk& chunk);
    void logSpeedLimit(const std::shared_ptr<SpeedLimit>& limit, const juce::String& name);

    DownloadSaver* const saver;
    TransferSettings* const settings;
    const Timing timing;
    const bool secureAddressesOnly;

    // Guarded by infoLock.
    juce::Array<Listener*> listeners;
    // Added and removed only on the download's own thread, so that thread may use a chunk
    // without the lock; other threads read the list under it.
    std::vector<std::unique_ptr<ActiveChunk>> activeChunks;
    std::shared_ptr<SpeedLimit> ownSpeedLimit;
    std::shared_ptr<SpeedLimit> queueSpeedLimit;
    std::shared_ptr<SpeedLimit> globalSpeedLimit;
    juce::String shortId;
    juce::String runId;
    juce::File reservedDestination;

    RateMeter rateMeter;

    // Lets a stop request wake the thread from its waits at once.
    std::mutex wakeLock;
    CURLM* wakeMulti = nullptr;
    std::shared_ptr<DownloadSpecTicket> currentTicket;
    ExitWatcher exitWatcher { *this };

    // The run's own state, used on the download's thread only.
    std::unique_ptr<CurlMultiHandle> multi;
    DestinationFile file;
    std::unique_ptr<FileSyncWorker> syncWorker;
    std::function<void()> beforeSync;
    std::map<int, juce::int64> unsyncedCounts; // counts of ended transfers not yet in info
    std::map<int, juce::int64> syncingCounts;  // what the sync under way covers
    juce::int64 unsyncedBytes = 0;             // written since the last sync began
    juce::int64 bytesSinceWriteBack = 0;
    juce::int64 lastSyncTime = 0;
    std::optional<juce::int64> lastFailureTime;
    juce::int64 lastTimeoutCheck = 0;
    bool gotData = false;
    bool writeFailed = false;
    int failureStreak = 0;
    juce::int64 bytesAtLastFailure = -1;
    int restartCount = 0;
    std::optional<Restart> pendingRestart;

    JUCE_DECLARE_NON_COPYABLE(Download)
};
