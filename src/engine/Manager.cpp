#include "Manager.h"

#include "CurlGlobal.h"
#include "DestinationReservations.h"
#include "DownloadCallbackGate.h"
#include "DownloadSpec.h"
#include "FileMover.h"
#include "Utf8Text.h"

#include "Db.h"
#include "FileOpener.h"
#include "Filenames.h"
#include "Languages.h"
#include "RegexFunctions.h"
#include "Settings.h"

#include <juce_events/juce_events.h>

#include <iostream>
#include <mutex>
#include <unordered_map>
#include <unordered_set>

namespace
{
constexpr const char* mainQueueName = "<main>";
constexpr const char* orderKey = "download_order";
constexpr int stopPollMilliseconds = 20;
constexpr int maxMoveNameAttempts = 100;

QueueInfo mainQueueRecord()
{
    QueueInfo info;
    info.id = 1;
    info.name = mainQueueName;
    info.paused = false;
    info.maxDownloadRate = -1;
    return info;
}

// Clears a flag when the scope ends, however it ends.
template <typename Function>
struct ScopeExit
{
    explicit ScopeExit(Function f) : function(std::move(f)) {}
    ~ScopeExit() { function(); }
    Function function;
};
}

//==================================================================================================
// The listener list lives apart from the manager, so that a call posted to the message thread
// can tell whether the manager (or a listener) has gone by the time it runs.
struct Manager::ListenerRegistry
{
    void add(Listener* listener)
    {
        const std::lock_guard<std::mutex> guard(mutex);
        listeners.addIfNotAlreadyThere(listener);
    }

    void remove(Listener* listener)
    {
        const std::lock_guard<std::mutex> guard(mutex);
        listeners.removeFirstMatchingValue(listener);
    }

    void close()
    {
        const std::lock_guard<std::mutex> guard(mutex);
        open = false;
        listeners.clear();
    }

    // Calls every listener that is still registered when its turn comes; a listener that
    // removes itself (or another) during the round is not called afterwards.
    void callEach(const std::function<void(Listener&)>& call)
    {
        for (auto* listener : snapshot())
            if (isRegistered(listener))
                call(*listener);
    }

private:
    juce::Array<Listener*> snapshot()
    {
        const std::lock_guard<std::mutex> guard(mutex);
        return listeners;
    }

    bool isRegistered(Listener* listener)
    {
        const std::lock_guard<std::mutex> guard(mutex);
        return open && listeners.contains(listener);
    }

    std::mutex mutex;
    juce::Array<Listener*> listeners;
    bool open = true;
};

//==================================================================================================
JUCE_IMPLEMENT_SINGLETON(Manager)

Manager::Manager() : Manager(Environment())
{
}

Manager::Manager(Environment managerEnvironment)
    : juce::Thread("KEL_Manager"),
      environment(managerEnvironment),
      listeners(std::make_shared<ListenerRegistry>()),
      globalSpeedLimit(std::make_shared<SpeedLimit>()),
      mover(std::make_unique<juce::ThreadPool>(1))
{
    gate = std::make_unique<DownloadCallbackGate>(*this, *this);
    curl = CurlGlobal::acquire();
    if (environment.checkForUpdates)
        updateCheckHook = [this](bool manual) { checkForUpdates(manual); }; // see "Update check wiring"
}

Manager::~Manager()
{
    // A copy under way is cut short: its partial target goes, the source stays where it was.
    mover->removeAllJobs(true, -1);
    signalThreadShouldExit();
    notify();
    if (!waitForThreadToExit(environment.timing.threadStopMilliseconds))
    {
        // Killing it would leave its locks and the database in an unknown state.
        log("The manager thread did not stop within " + juce::String(environment.timing.threadStopMilliseconds)
            + " ms; waiting for it");
        waitForThreadToExit(-1);
    }

    DownloadSpec::deleteInstance();
#if KEL_MANAGER_HAS_UPDATER
    updateCheck.reset(); // joins a running check before libcurl may be released below
#endif
    listeners->close();

    bool leftRunning = false;
    for (int index = downloads.size(); --index >= 0;)
    {
        auto* download = downloads.getUnchecked(index);
        if (download->isThreadRunning() && !download->waitForThreadToExit(environment.timing.downloadStopMilliseconds))
        {
            log("Download " + download->getId() + " did not stop; it is left to end with the program");
            downloads.removeObject(download, false);
            leftRunning = true;
        }
    }

    queues.clear();
    for (int index = downloads.size(); --index >= 0;)
        downloads.remove(index, true);

    if (leftRunning)
    {
        // The downloads left running still hold the gate; it must outlive them.
        gate->detach();
        gate.release();
    }
    gate.reset();
    curl.reset();
    clearSingletonInstance();
}

//==================================================================================================
// Start-up

void Manager::init()
{
    if (isThreadRunning())
        return;

    const auto storedQueues = Db::getInstance()->getQueues();
    {
        const juce::ScopedLock scopedLock(lock);
        for (const auto& record : storedQueues)
            queues[record.id] = std::make_unique<Queue>(record);
        if (queues.count(1) == 0)
            addMainQueue();
    }

    auto records = Db::getInstance()->getDownloads();
    std::vector<DownloadRowWriter::Copy> settledMoves;
    std::vector<std::unique_ptr<Download>> loaded;
    std::unordered_map<std::string, size_t> loadedById;
    for (auto& record : records)
    {
        const auto key = record.id.toStdString();
        if (loadedById.count(key) != 0)
            continue;
        {
            const juce::ScopedLock scopedLock(lock);
            record.queueId = resolveQueueId(record.queueId);
        }
        // A row stored before links lost their login is moved the same way; the row follows at
        // its next save.
        record.takeLoginOutOfLinks();
        const bool settled = settleInterruptedMove(record);
        auto download = createDownload(record);
        {
            const juce::ScopedLock scopedLock(lock);
            wire(*download);
        }
        if (settled)
            settledMoves.push_back(rowWriter.copyOf(*download));
        loadedById[key] = loaded.size();
        loaded.push_back(std::move(download));
    }
    rowWriter.write(std::move(settledMoves));

    {
        const juce::ScopedLock scopedLock(lock);
        const auto order = juce::StringArray::fromTokens(Settings::getString(orderKey), ",", "\"");
        for (const auto& token : order)
        {
            const auto found = loadedById.find(token.toStdString());
            if (found != loadedById.end() && loaded[found->second] != nullptr)
                downloads.add(loaded[found->second].release());
        }
        // Downloads the stored order does not name follow, in the order the database gave them.
        for (auto& download : loaded)
            if (download != nullptr)
                downloads.add(download.release());
        for (auto* download : downloads)
            byId[idOf(*download)] = download;
        saveOrderLogged();
    }

    startThread();
}

bool Manager::settleInterruptedMove(DownloadInfo& record)
{
    if (record.moveTarget.isEmpty())
        return false;
    const auto file = FileMover::settleInterruptedMove(juce::File(record.destination), juce::File(record.moveTarget));
    log((file.getFullPathName() == record.moveTarget ? "Finished the interrupted move of download "
                                                     : "Undid the interrupted move of download ")
        + record.id + " to " + record.moveTarget);
    record.destination = file.getFullPathName();
    record.moveTarget = {};
    return true;
}

std::unique_ptr<Download> Manager::createDownload(const DownloadInfo& info)
{
    Download::Environment downloadEnvironment;
    downloadEnvironment.saver = gate.get();
    downloadEnvironment.settings = environment.transferSettings;
    downloadEnvironment.timing = environment.downloadTiming;
    auto download = std::make_unique<Download>(info, downloadEnvironment);
    download->addListener(gate.get());
    return download;
}

void Manager::wire(Download& download)
{
    int queueId = 0;
    {
        const juce::ScopedLock infoLock(download.infoLock);
        queueId = download.info.queueId;
    }
    auto* queue = queueFor(queueId);
    download.setGlobalSpeedLimit(globalSpeedLimit);
    download.setQueueSpeedLimit(queue != nullptr ? queue->speedLimit : nullptr);
}

//==================================================================================================
// Lookups

int Manager::indexOf(const juce::String& id)
{
    const juce::ScopedLock scopedLock(lock);
    auto* download = find(id);
    return download != nullptr ? downloads.indexOf(download) : -1;
}

Download* Manager::find(const juce::String& id)
{
    const juce::ScopedLock scopedLock(lock);
    const auto found = byId.find(id);
    return found != byId.end() ? found->second : nullptr;
}

Queue* Manager::findQueue(int queueId)
{
    const juce::ScopedLock scopedLock(lock);
    const auto found = queues.find(queueId);
    return found != queues.end() ? found->second.get() : nullptr;
}

// The queue whose pause, window and limit apply to a download: its own, or the main queue when
// its own no longer exists. Every rule and the status use this one answer.
Queue* Manager::queueFor(int queueId)
{
    const juce::ScopedLock scopedLock(lock);
    if (auto* queue = findQueue(queueId))
        return queue;
    return findQueue(1);
}

int Manager::resolveQueueId(int queueId)
{
    const juce::ScopedLock scopedLock(lock);
    return findQueue(queueId) != nullptr ? queueId : 1;
}

Manager::Hold Manager::holdOf(Download& download)
{
    bool paused = false;
    bool ownSchedule = false;
    int queueId = 0;
    {
        const juce::ScopedLock infoLock(download.infoLock);
        paused = download.info.paused;
        ownSchedule = download.schedule.isEnabledAndNotInPeriod();
        queueId = download.info.queueId;
    }
    if (paused)
        return Hold::paused;

    const juce::ScopedLock scopedLock(lock);
    auto* queue = queueFor(queueId);
    if (queue != nullptr && queue->isPausedNow())
        return Hold::queuePaused;
    if (ownSchedule)
        return Hold::ownSchedule;
    if (queue != nullptr && queue->isOutsideScheduleNow())
        return Hold::queueSchedule;
    return Hold::none;
}

// Whether the thread may start the download now: the one test behind rules B and C.
bool Manager::canStart(Download& download)
{
    const juce::ScopedLock scopedLock(lock);
    if (download.isThreadRunning() || download.isFinished())
        return false;

    juce::String id;
    {
        const juce::ScopedLock infoLock(download.infoLock);
        if (download.info.error != DownloadInfo::noError)
            return false;
        id = download.info.id;
    }
    if (heldForMove.contains(id) || pendingDeletes.contains(id) || pendingResets.contains(id))
        return false;
    return holdOf(download) == Hold::none;
}

//==================================================================================================
// Downloads

void Manager::addDownload(DownloadInfo& info)
{
    const juce::ScopedLock scopedLock(lock);
    auto* download = append(info, find(info.id) != nullptr);
    if (download == nullptr)
        return;
    saveDownload(download);
    saveOrderLogged();
}

bool Manager::addDownloads(juce::Array<DownloadInfo>& infos, IfNotStored ifNotStored)
{
    // Declared before the lock, so that dropped downloads are deleted after it is released.
    std::vector<std::unique_ptr<Download>> dropped;
    const juce::ScopedLock scopedLock(lock);
    std::vector<DownloadRowWriter::Copy> copies;
    juce::StringArray added;
    for (auto& info : infos)
    {
        if (auto* download = append(info, find(info.id) != nullptr))
        {
            copies.push_back(rowWriter.copyOf(*download));
            added.add(info.id);
        }
    }
    if (copies.empty())
        return true;
    const bool stored = rowWriter.write(std::move(copies));
    // Nothing has started them yet: the thread needs the lock held here to start a download.
    if (!stored && ifNotStored == IfNotStored::drop)
        dropped = takeOutUnstarted(added);
    saveOrderLogged();
    return stored;
}

std::vector<std::unique_ptr<Download>> Manager::takeOutUnstarted(const juce::StringArray& ids)
{
    std::vector<std::unique_ptr<Download>> taken;
    for (const auto& id : ids)
        byId.erase(id);
    rowWriter.retire(ids);
    const std::unordered_set<juce::String> leaving(ids.begin(), ids.end());
    for (int index = downloads.size(); --index >= 0;)
        if (leaving.count(idOf(*downloads.getUnchecked(index))) != 0)
            taken.emplace_back(downloads.removeAndReturn(index));
    // Rows that were written before another failed go too; a failed delete is tried again later.
    keepForLaterDelete(rowWriter.deleteRetiredRows(ids));
    log("Dropped " + juce::String(ids.size()) + " new downloads whose rows could not be stored");
    return taken;
}

// Puts a new download at the end of the list; the caller holds lock and stores its row and the
// order. Null when refused.
Download* Manager::append(DownloadInfo& info, bool isListed)
{
    info.queueId = resolveQueueId(info.queueId);
    // Every way a link arrives (dialog, browser, drop, clipboard) passes here, so none is stored
    // or shown with its password.
    info.takeLoginOutOfLinks();
    if (isListed)
    {
        log("Refused to add download " + info.id + ": it is in the list already");
        return nullptr;
    }

    rowWriter.allow(info.id);
    unfinishedRowDeletes.removeString(info.id);
    auto* download = downloads.add(createDownload(info).release());
    byId[info.id] = download;
    wire(*download);
    return download;
}

void Manager::resetDownload(const juce::String& id)
{
    {
        const juce::ScopedLock scopedLock(lock);
        // A download on its way out is not reset: a reset deletes the file, a removal never does.
        if (find(id) == nullptr || pendingDeletes.contains(id))
            return;
        pendingResets.add(id);
    }
    notify();
}

void Manager::removeDownload(const juce::String& id)
{
    removeDownloads(juce::StringArray(id));
}

void Manager::removeDownloads(const juce::StringArray& ids)
{
    {
        const juce::ScopedLock scopedLock(lock);
        for (const auto& id : ids)
            if (find(id) != nullptr)
                pendingDeletes.add(id);
    }
    notify(); // carried out now rather than after the thread's pause
}

void Manager::removeAllDownloads()
{
    removeListed(false);
}

void Manager::removeFinishedDownloads()
{
    removeListed(true);
}

void Manager::removeListed(bool onlyFinished)
{
    juce::StringArray ids;
    {
        const juce::ScopedLock scopedLock(lock);
        for (const auto& [id, download] : byId)
            if (!onlyFinished || download->isFinished())
                ids.add(id);
    }
    removeDownloads(ids);
}

void Manager::pauseDownload(const juce::String& id)
{
    const juce::ScopedLock scopedLock(lock);
    auto* download = find(id);
    if (download == nullptr)
        return;
    {
        const juce::ScopedLock infoLock(download->infoLock);
        if (!download->isFinished())
        {
            download->info.paused = true;
            // Without ranges the file cannot be continued: it starts again from byte 0, once a
            // move under way has let go of the file.
            if (!download->info.canResume)
            {
                if (heldForMove.contains(download->info.id))
                    pendingResets.add(download->info.id);
                else
                    download->clearProgress(); // stored below
            }
        }
    }
    saveDownload(download);
}

void Manager::resumeDownload(const juce::String& id)
{
    const juce::ScopedLock scopedLock(lock);
    auto* download = find(id);
    if (download == nullptr)
        return;
    {
        const juce::ScopedLock infoLock(download->infoLock);
        download->info.paused = false;
    }
    saveDownload(download);
}

void Manager::retryDownload(const juce::String& id)
{
    const juce::ScopedLock scopedLock(lock);
    auto* download = find(id);
    if (download == nullptr)
        return;
    {
        const juce::ScopedLock infoLock(download->infoLock);
        download->info.setFailure(DownloadInfo::noError, 0);
    }
    saveDownload(download);
}

void Manager::updateDownload(DownloadInfo& edited)
{
    const juce::ScopedLock scopedLock(lock);
    auto* download = find(edited.id);
    if (download == nullptr)
        return;

    if (!Scheduler::isEnabled(edited.schedule))
        edited.schedule = {};
    edited.queueId = resolveQueueId(edited.queueId);
    {
        const juce::ScopedLock infoLock(download->infoLock);
        auto& info = download->info;
        info.username = edited.username;
        info.password = edited.password;
        info.referer = edited.referer;
        info.headers.copyFromSource(edited.headers);
        info.queueId = edited.queueId;
        info.maxDownloadRate = edited.maxDownloadRate;
        download->setSchedule(edited.schedule);
        // A new login asks for a new probe; a running download keeps the reply it is using.
        if (edited.needsInfo && !download->isThreadRunning())
            info.needsInfo = true;
    }
    wire(*download);
    saveDownload(download);
}

void Manager::setDownloadQueue(const juce::String& id, int queueId)
{
    const juce::ScopedLock scopedLock(lock);
    auto* download = find(id);
    if (download == nullptr || findQueue(queueId) == nullptr)
        return;
    {
        const juce::ScopedLock infoLock(download->infoLock);
        download->info.queueId = queueId;
    }
    wire(*download);
    saveDownload(download);
}

void Manager::setDownloadSpeedLimit(const juce::String& id, int bytesPerSecond)
{
    const juce::ScopedLock scopedLock(lock);
    auto* download = find(id);
    if (download == nullptr)
        return;
    {
        const juce::ScopedLock infoLock(download->infoLock);
        download->info.maxDownloadRate = bytesPerSecond;
    }
    saveDownload(download);
}

void Manager::setDownloadSchedule(const juce::String& id, const juce::String& scheduleText)
{
    const juce::ScopedLock scopedLock(lock);
    auto* download = find(id);
    if (download == nullptr)
        return;
    download->setSchedule(Scheduler::isEnabled(scheduleText) ? scheduleText : juce::String());
    saveDownload(download);
}

int Manager::moveDownloadUp(const juce::String& id)
{
    const juce::ScopedLock scopedLock(lock);
    const auto index = indexOf(id);
    if (index <= 0)
        return 0;
    downloads.move(index, index - 1);
    saveOrderLogged();
    return index - 1;
}

int Manager::moveDownloadDown(const juce::String& id)
{
    const juce::ScopedLock scopedLock(lock);
    const auto index = indexOf(id);
    const auto last = downloads.size() - 1;
    if (index < 0 || index == last)
        return last;
    downloads.move(index, index + 1);
    saveOrderLogged();
    return index + 1;
}

int Manager::moveDownloadToTop(const juce::String& id)
{
    const juce::ScopedLock scopedLock(lock);
    const auto index = indexOf(id);
    if (index < 0)
        return -1;
    if (index > 0)
    {
        downloads.move(index, 0);
        saveOrderLogged();
    }
    return 0;
}

int Manager::moveDownloadToBottom(const juce::String& id)
{
    const juce::ScopedLock scopedLock(lock);
    const auto index = indexOf(id);
    const auto last = downloads.size() - 1;
    if (index < 0)
        return -1;
    if (index < last)
    {
        downloads.move(index, last);
        saveOrderLogged();
    }
    return last;
}

bool Manager::moveDownloadTo(const juce::String& id, const juce::String& path, MoveDone done)
{
    {
        const juce::ScopedLock scopedLock(lock);
        if (find(id) == nullptr || path.isEmpty())
            return false;
        // While held, the thread neither starts, resets nor deletes it. A move asked for while an
        // earlier one still holds the download holds it once more: the mover's one thread takes
        // the moves in turn, and the download is let go when the last of them is done.
        heldForMove.add(id);
    }

    // A copy across file systems can take minutes: it runs on the mover's thread, never on the
    // caller's (the message thread) and never under the manager lock.
    mover->addJob([this, id, path, done = std::move(done)] {
        const auto result = carryOutMove(id, path);
        {
            const juce::ScopedLock scopedLock(lock);
            heldForMove.remove(heldForMove.indexOf(id));
        }
        if (result.failed())
            log("Not moving download " + id + ": " + result.getErrorMessage());
        if (done)
            juce::MessageManager::callAsync([done, result] { done(result); });
    });
    return true;
}

juce::Result Manager::carryOutMove(const juce::String& id, const juce::String& path)
{
    Download* download = nullptr;
    juce::File current;
    juce::File target(path);
    {
        // Held for the move, so only this job moves it, and nothing resets or deletes it meanwhile.
        const juce::ScopedLock scopedLock(lock);
        download = find(id);
        if (download == nullptr)
            return juce::Result::fail("the download is gone");
    }

    // Its thread may be writing the file: the file moves only once that thread has ended.
    if (!stop(*download, "Moving"))
        return juce::Result::fail("it did not stop in time");

    bool hasFile = false;
    {
        const juce::ScopedLock infoLock(download->infoLock);
        current = juce::File(download->info.destination);
        hasFile = download->info.destination.isNotEmpty() && current.existsAsFile();
        if (download->info.destination.isNotEmpty() && current.isDirectory())
        {
            // Not probed yet: the destination is still the folder the file will be named in.
            if (!target.isDirectory())
                return juce::Result::fail(path + " is not a folder");
        }
        else if (target.isDirectory())
        {
            target = target.getChildFile(current.getFileName());
        }
    }

    if (target == current)
        return juce::Result::ok();
    if (hasFile)
        if (const auto moved = moveFileOf(*download, current, target); moved.failed())
            return moved;

    {
        const juce::ScopedLock scopedLock(lock);
        const juce::ScopedLock infoLock(download->infoLock);
        download->info.destination = target.getFullPathName();
        download->info.moveTarget = {};
    }
    saveDownload(download);
    return juce::Result::ok();
}

juce::Result Manager::moveFileOf(Download& download, const juce::File& current, juce::File& target)
{
    const auto folder = target.getParentDirectory().getFullPathName();
    for (int attempt = 0; attempt < maxMoveNameAttempts; ++attempt)
    {
        if (target.exists())
            target = Filenames::getUniqueFilename(target.getFileName(), folder);
        // Reserved while the file moves, so no other download starts writing there meanwhile.
        if (!DestinationReservations::reserve(target, &download))
        {
            target = folder + "/" + target.getFileNameWithoutExtension() + "_" + juce::String(attempt + 1)
                   + target.getFileExtension();
            continue;
        }
        // The target is stored with the record before the file is touched: a program ended
        // during the move finishes or undoes it at the next start by what is on disk.
        auto result = recordMoveTarget(download, target.getFullPathName());
        if (result.wasOk())
        {
            result = environment.moveFile ? environment.moveFile(current, target)
                                          : FileMover::move(current, target, &isMoveCancelled);
            if (result.failed())
                recordMoveTarget(download, {});
        }
        DestinationReservations::release(target, &download);
        // A name taken meanwhile is tried again under the next free one; any other failure ends
        // the move with the file where it was.
        if (result.wasOk() || !target.exists())
            return result;
    }
    return juce::Result::fail("no free name for " + target.getFullPathName());
}

juce::Result Manager::recordMoveTarget(Download& download, const juce::String& target)
{
    {
        const juce::ScopedLock infoLock(download.infoLock);
        download.info.moveTarget = target;
    }
    if (rowWriter.write({ rowWriter.copyOf(download) }))
        return juce::Result::ok();
    return juce::Result::fail("the move could not be stored");
}

bool Manager::isMoveCancelled()
{
    const auto* job = juce::ThreadPoolJob::getCurrentThreadPoolJob();
    return job != nullptr && job->shouldExit();
}

bool Manager::executeDownload(const juce::String& id)
{
    return withDestination(id, [](FileOpener& opener, const juce::File& file) { return opener.openFile(file); });
}

bool Manager::revealDownload(const juce::String& id)
{
    return withDestination(id, [](FileOpener& opener, const juce::File& file) { return opener.revealFile(file); });
}

bool Manager::withDestination(const juce::String& id,
                              const std::function<bool(FileOpener&, const juce::File&)>& action)
{
    juce::String destination;
    {
        const juce::ScopedLock scopedLock(lock);
        auto* download = find(id);
        if (download == nullptr)
            return false;
        destination = download->getInfo().destination;
    }
    // The opener is called without the manager lock: it may start a process.
    if (destination.isEmpty())
        return false;
    auto& opener = environment.fileOpener != nullptr ? *environment.fileOpener : FileOpener::system();
    return action(opener, juce::File(destination));
}

bool Manager::downloadDestinationExists(const juce::String& id)
{
    const juce::ScopedLock scopedLock(lock);
    auto* download = find(id);
    if (download == nullptr)
        return false;
    const juce::ScopedLock infoLock(download->infoLock);
    return download->info.destination.isNotEmpty() && juce::File(download->info.destination).exists();
}

juce::Array<DownloadStatus> Manager::getDownloadsWithStatus()
{
    const juce::ScopedLock scopedLock(lock);
    juce::Array<DownloadStatus> statuses;
    statuses.ensureStorageAllocated(downloads.size());
    for (auto* download : downloads)
        statuses.add(getDownloadStatus(download));
    return statuses;
}

DownloadStatus Manager::getDownloadStatus(Download* download)
{
    StatusReading reading;
    // The record is copied straight into the snapshot: a poll of many downloads copies each once.
    auto status = [this, &reading, download] {
        const juce::ScopedLock infoLock(download->infoLock);
        reading = readStatus(*download);
        return DownloadStatus { reading.status, reading.downloadRate, download->info };
    }();
    status.status = settleStatus(reading);
    return status;
}

juce::Array<DownloadSummary> Manager::getDownloadSummaries()
{
    const juce::ScopedLock scopedLock(lock);
    juce::Array<DownloadSummary> summaries;
    summaries.ensureStorageAllocated(downloads.size());
    for (auto* download : downloads)
    {
        StatusReading reading;
        {
            const juce::ScopedLock infoLock(download->infoLock);
            reading = readStatus(*download);
            summaries.add(DownloadSummary(download->info, reading.status, reading.downloadRate));
        }
        if (!reading.settled)
            summaries.getReference(summaries.size() - 1).status = settleStatus(reading);
    }
    return summaries;
}

std::optional<DownloadStatus> Manager::findDownloadStatus(const juce::String& id)
{
    const juce::ScopedLock scopedLock(lock);
    auto* download = find(id);
    if (download == nullptr)
        return std::nullopt;
    return getDownloadStatus(download);
}

// Called with the download's infoLock held.
Manager::StatusReading Manager::readStatus(Download& download)
{
    StatusReading reading;
    reading.queueId = download.info.queueId;
    if (download.isFinishedLocked())
        reading.status = DownloadStatus::finished;
    else if (download.info.error != DownloadInfo::noError)
        reading.status = DownloadStatus::failed;
    // A download reporting the end of its run is still running here, so the completion path
    // settles its status without the manager lock, which is never taken under an info lock.
    else if (download.isThreadRunning())
    {
        reading.status = DownloadStatus::downloading;
        reading.downloadRate = download.getDownloadRate();
    }
    else if (download.info.paused)
        reading.status = DownloadStatus::paused;
    else
    {
        reading.settled = false;
        reading.ownSchedule = download.schedule.isEnabledAndNotInPeriod();
    }
    return reading;
}

// Called without any download's infoLock held.
int Manager::settleStatus(const StatusReading& reading)
{
    if (reading.settled)
        return reading.status;

    const juce::ScopedLock scopedLock(lock);
    auto* queue = queueFor(reading.queueId);
    if (queue != nullptr && queue->isPausedNow())
        return DownloadStatus::queuePaused;
    if (reading.ownSchedule)
        return DownloadStatus::scheduled;
    if (queue != nullptr && queue->isOutsideScheduleNow())
        return DownloadStatus::queueScheduled;
    return DownloadStatus::waiting;
}

//==================================================================================================
// Queues

std::unique_ptr<QueueInfo> Manager::getQueue(int queueId)
{
    const juce::ScopedLock scopedLock(lock);
    auto* queue = findQueue(queueId);
    return queue != nullptr ? std::make_unique<QueueInfo>(queue->info) : nullptr;
}

juce::Array<QueueInfo> Manager::getQueues()
{
    const juce::ScopedLock scopedLock(lock);
    juce::Array<QueueInfo> records;
    for (const auto& [id, queue] : queues)
        records.add(queue->info);
    return records;
}

juce::String Manager::getQueueName(const QueueInfo& queue)
{
    if (queue.name == mainQueueName)
        return Languages::getInstance()->_get("Queue_MainQueueName");
    return queue.name;
}

juce::String Manager::getUniqueQueueName(int queueId)
{
    if (queueId == 1)
        return Languages::getInstance()->_get("Queue_MainQueueName");

    auto pattern = Languages::getInstance()->_get("EditQueue_UniqueName");
    // A text without the number's place would give one name for every number.
    if (!pattern.contains("{0}"))
        pattern << " {0}";

    const juce::ScopedLock scopedLock(lock);
    // Of queues.size() + 1 different names at least one is free.
    const auto candidates = static_cast<int>(queues.size()) + 1;
    juce::String name;
    for (int number = 1; number <= candidates; ++number)
    {
        name = RegexFunctions::replace(pattern, "\\{0\\}", juce::String(number));
        bool taken = false;
        for (const auto& [id, queue] : queues)
            taken = taken || (id != queueId && queue->info.name == name);
        if (!taken)
            return name;
    }
    return name;
}

QueueInfo Manager::addQueue(QueueInfo info)
{
    const juce::ScopedLock scopedLock(lock);
    info.id = Db::getInstance()->insertQueue(info);
    queues[info.id] = std::make_unique<Queue>(info);
    return info;
}

QueueInfo Manager::addMainQueue()
{
    const juce::ScopedLock scopedLock(lock);
    const auto record = mainQueueRecord();
    try
    {
        Db::getInstance()->insertQueueWithId(record);
    }
    catch (const std::exception& e)
    {
        log("Unable to store the main queue: " + Utf8Text::fromCString(e.what()));
    }
    queues[1] = std::make_unique<Queue>(record);
    // Downloads that fell back to the main queue feed its new limiter from now on.
    for (auto* download : downloads)
        wire(*download);
    return record;
}

void Manager::updateQueue(const QueueInfo& info)
{
    const juce::ScopedLock scopedLock(lock);
    auto* queue = findQueue(info.id);
    if (queue == nullptr)
        return;
    Db::getInstance()->updateQueue(info);
    queue->apply(info);
    markChanged();
}

void Manager::setQueuePaused(int queueId, bool paused)
{
    const juce::ScopedLock scopedLock(lock);
    for (auto& [id, queue] : queues)
    {
        if (queueId >= 1 && id != queueId)
            continue;
        auto record = queue->info;
        record.paused = paused;
        Db::getInstance()->updateQueue(record);
        queue->info.paused = paused;
    }
    markChanged();
}

bool Manager::deleteQueue(int queueId)
{
    if (queueId == 1)
        return false;

    const juce::ScopedLock scopedLock(lock);
    if (findQueue(queueId) == nullptr)
        return false;
    Db::getInstance()->deleteQueue(queueId);
    // Transfers still holding the old limiter keep it alive until they end.
    queues.erase(queueId);

    for (auto* download : downloads)
    {
        bool moved = false;
        {
            const juce::ScopedLock infoLock(download->infoLock);
            if (download->info.queueId == queueId)
            {
                download->info.queueId = 1;
                moved = true;
            }
        }
        if (moved)
        {
            wire(*download);
            saveDownload(download);
        }
    }
    return true;
}

void Manager::saveOrder()
{
    markChanged();
    juce::StringArray ids;
    std::uint64_t sequence = 0;
    {
        const juce::ScopedLock scopedLock(lock);
        for (auto* download : downloads)
            ids.add(idOf(*download));
        sequence = ++ordersTaken;
    }
    // Written outside the manager lock (unless the caller holds it), so that the views never wait
    // for the disk; an order taken earlier never overwrites a later one.
    const std::lock_guard<std::mutex> guard(orderWriteLock);
    if (sequence < lastOrderWritten)
        return;
    lastOrderWritten = sequence;
    Settings::set(orderKey, ids.joinIntoString(","), false);
}

void Manager::saveOrderLogged()
{
    try
    {
        saveOrder();
    }
    catch (const std::exception& e)
    {
        log("Unable to save the download order: " + Utf8Text::fromCString(e.what()));
    }
}

//==================================================================================================
// Listeners and the update check

void Manager::addListener(Listener* listener)
{
    if (listener != nullptr)
        listeners->add(listener);
}

void Manager::removeListener(Listener* listener)
{
    listeners->remove(listener);
}

void Manager::notifyQueuesUpdated()
{
    listeners->callEach([](Listener& listener) { listener.onQueuesUpdated(); });
}

void Manager::postToListeners(std::function<void(Listener&)> call)
{
    // Dropped when there is no message loop any more.
    juce::MessageManager::callAsync([registry = listeners, call = std::move(call)] { registry->callEach(call); });
}

void Manager::requestUpdateCheck(bool manual)
{
    const juce::ScopedLock scopedLock(lock);
    updateCheckRequested = true;
    updateCheckManual = updateCheckManual || manual;
    notify();
}

void Manager::setUpdateCheckHook(std::function<void(bool manual)> hook)
{
    const juce::ScopedLock scopedLock(lock);
    updateCheckHook = std::move(hook);
    notify();
}

bool Manager::isUpdateCheckRequested()
{
    const juce::ScopedLock scopedLock(lock);
    return updateCheckRequested;
}

bool Manager::isCheckingForUpdates()
{
    const juce::ScopedLock scopedLock(lock);
#if KEL_MANAGER_HAS_UPDATER
    if (updateCheck != nullptr && updateCheck->isBusy())
        return true;
#endif
    return updateCheckRunning;
}

#if KEL_MANAGER_HAS_UPDATER
void Manager::postNewVersionAvailable(std::unique_ptr<Updater::Info> info, bool manual)
{
    // One info for every listener, deleted once the round is over.
    std::shared_ptr<Updater::Info> shared(std::move(info));
    postToListeners([shared, manual](Listener& listener) { listener.onNewVersionAvailable(shared.get(), manual); });
}
#endif

void Manager::runUpdateCheckIfRequested()
{
    std::function<void(bool)> hook;
    bool manual = false;
    {
        const juce::ScopedLock scopedLock(lock);
        if (!updateCheckRequested || !updateCheckHook)
            return;
        updateCheckRequested = false;
        manual = updateCheckManual;
        hook = updateCheckHook;
        updateCheckRunning = true;
    }
    const ScopeExit done([this] {
        const juce::ScopedLock scopedLock(lock);
        updateCheckRunning = false;
    });
    hook(manual);
}

//==================================================================================================
// Update check wiring: the manager's own check runs on the update check's thread; its result
// goes to the listeners through the registry, never through this object, so a result that
// arrives while the manager is being destroyed reaches nobody and is simply deleted.

void Manager::checkForUpdates(bool manual)
{
#if KEL_MANAGER_HAS_UPDATER
    {
        const juce::ScopedLock scopedLock(lock);
        if (updateCheck == nullptr)
            updateCheck = std::make_unique<UpdateCheck>([registry = listeners](std::unique_ptr<Updater::Info> info,
                                                                               bool manualCheck) {
                if (info == nullptr)
                    return; // logged by the check; an empty feed is announced to nobody
                std::shared_ptr<Updater::Info> shared(std::move(info));
                juce::MessageManager::callAsync([registry, shared, manualCheck] {
                    registry->callEach([&](Listener& listener) {
                        listener.onNewVersionAvailable(shared.get(), manualCheck);
                    });
                });
            });
    }
    // Outside the lock: the check's callback never takes it, but nothing here needs it either.
    updateCheck->request(manual);
#else
    juce::ignoreUnused(manual);
#endif
}

//==================================================================================================
// Saving and completion

void Manager::saveDownload(Download* download)
{
    markChanged();
    rowWriter.write({ rowWriter.copyOf(*download) });
}

void Manager::onDownloadComplete(Download* download)
{
    saveDownload(download);
    auto status = getDownloadStatus(download);
    postToListeners([status](Listener& listener) { listener.onDownloadComplete(status); });
}

//==================================================================================================
// The thread

void Manager::run()
{
    lastSaveTime = now();
    lastTickTime = now();
    while (!threadShouldExit())
    {
        pass();
        wait(millisecondsToNextPass());
    }
    shutDown();
}

// Every change wakes the thread (markChanged), so it needs to come back on its own only for
// what changes without being asked: running downloads (their speed limit, stops, saves) often,
// downloads that may start on their own once a tick, and otherwise once a tick for a pass that
// only follows the speed-limit setting (settings tell nobody of a change).
int Manager::millisecondsToNextPass()
{
    if (activityAtTick == ListActivity::running || hasQueuedWork())
        return environment.timing.passMilliseconds;
    const auto sinceTick = now() - lastTickTime;
    return static_cast<int>(juce::jlimit<juce::int64>(1, environment.timing.tickMilliseconds,
                                                       environment.timing.tickMilliseconds - sinceTick));
}

void Manager::markChanged()
{
    ++changeCount;
    notify();
    postChangeNotice();
}

// At most one notice waits at a time. It is marked as taken before the listeners run, so a change
// made while they read posts a new one; a change made before was counted before they read.
void Manager::postChangeNotice()
{
    if (changeNoticePending->exchange(true))
        return;
    const bool posted = juce::MessageManager::callAsync([registry = listeners, pending = changeNoticePending] {
        pending->store(false);
        registry->callEach([](Listener& listener) { listener.onListChanged(); });
    });
    if (! posted)
        changeNoticePending->store(false); // no message loop: nobody to tell
}

// A walk of the whole list, skipped while nothing changed since it last found the list quiet:
// a quiet list stays quiet until a change (a running download's end is a change too).
Manager::ListActivity Manager::surveyList()
{
    const auto count = changeCount.load();
    if (quietAtChangeCount == count)
        return ListActivity::quiet;

    auto activity = ListActivity::quiet;
    {
        const juce::ScopedLock scopedLock(lock);
        for (auto* download : downloads)
        {
            if (download->isThreadRunning())
            {
                activity = ListActivity::running;
                break;
            }
            const juce::ScopedLock infoLock(download->infoLock);
            if (!download->isFinishedLocked() && !download->info.paused
                && download->info.error == DownloadInfo::noError)
                activity = ListActivity::waiting;
        }
    }
    if (activity == ListActivity::quiet)
        quietAtChangeCount = count;
    else
        quietAtChangeCount.reset();
    return activity;
}

bool Manager::hasQueuedWork()
{
    const juce::ScopedLock scopedLock(lock);
    return !pendingResets.isEmpty() || !pendingDeletes.isEmpty() || !heldForMove.isEmpty()
        || !unfinishedRowDeletes.isEmpty() || (updateCheckRequested && updateCheckHook);
}

void Manager::pass()
{
    guarded("update check", [this] { runUpdateCheckIfRequested(); });
    if (now() - lastTickTime >= environment.timing.tickMilliseconds)
    {
        // A quiet list has nothing to stop, start or save; the walks of the tick are skipped.
        activityAtTick = surveyList();
        if (activityAtTick != ListActivity::quiet || hasQueuedWork() || findQueue(1) == nullptr)
            tick();
        lastTickTime = now();
    }
    guarded("resets", [this] { carryOutResets(); });
    guarded("removals", [this] { carryOutRemovals(); });
    guarded("speed limit", [this] { applyGlobalSpeedLimit(); });
}

void Manager::tick()
{
    guarded("main queue", [this] {
        const juce::ScopedLock scopedLock(lock);
        if (findQueue(1) == nullptr)
            addMainQueue();
    });
    guarded("stopping", [this] { stopWhatShouldNotRun(); });
    guarded("limit", [this] { enforceConcurrencyLimit(); });
    if (!threadShouldExit())
        guarded("starting", [this] { startOneDownload(); });
    guarded("periodic save", [this] { saveRunningDownloads(); });
    guarded("row deletes", [this] { retryRowDeletes(); });
}

void Manager::guarded(const char* step, const std::function<void()>& work)
{
    // The thread must outlive every failure of a step: the next pass tries again.
    try
    {
        work();
    }
    catch (const std::exception& e)
    {
        log(juce::String("Manager (") + step + "): " + Utf8Text::fromCString(e.what()));
    }
    catch (...)
    {
        log(juce::String("Manager (") + step + "): unknown error");
    }
}

void Manager::stopWhatShouldNotRun()
{
    juce::Array<Download*> toStop;
    {
        const juce::ScopedLock scopedLock(lock);
        for (auto* download : downloads)
            if (download->isThreadRunning() && holdOf(*download) != Hold::none)
                toStop.add(download);
    }
    // Only this thread deletes downloads, so the pointers stay valid without the lock.
    for (auto* download : toStop)
    {
        if (threadShouldExit())
            return;
        stop(*download, "Should be stopped");
    }
}

void Manager::enforceConcurrencyLimit()
{
    while (!threadShouldExit())
    {
        const auto allowed = Settings::getInt64("max_concurrent_downloads");
        Download* lowestRunning = nullptr;
        {
            const juce::ScopedLock scopedLock(lock);
            juce::int64 running = 0;
            for (auto* download : downloads)
                if (download->isThreadRunning())
                {
                    ++running;
                    lowestRunning = download;
                }
            if (running == 0 || running < allowed)
                return;

            bool stopNeeded = running > allowed;
            bool passedRunning = false;
            for (int index = downloads.size(); --index >= 0 && !stopNeeded;)
            {
                auto* download = downloads.getUnchecked(index);
                if (download->isThreadRunning())
                    passedRunning = true;
                else if (passedRunning && canStart(*download))
                    stopNeeded = true;
            }
            if (!stopNeeded)
                return;
        }
        // One that does not stop in time is tried again at the next tick.
        if (!stop(*lowestRunning, "Too many or higher waiting"))
            return;
    }
}

void Manager::startOneDownload()
{
    const auto allowed = Settings::getInt64("max_concurrent_downloads");
    const juce::ScopedLock scopedLock(lock);
    juce::int64 running = 0;
    for (auto* download : downloads)
        if (download->isThreadRunning())
            ++running;
    if (running >= allowed)
        return;

    for (auto* download : downloads)
    {
        if (!canStart(*download))
            continue;
        wire(*download);
        download->startThread();
        markChanged();
        return;
    }
}

void Manager::saveRunningDownloads()
{
    if (now() - lastSaveTime < environment.timing.saveIntervalMilliseconds)
        return;
    lastSaveTime = now();

    std::vector<DownloadRowWriter::Copy> copies;
    {
        const juce::ScopedLock scopedLock(lock);
        for (auto* download : downloads)
            if (download->isThreadRunning())
                copies.push_back(rowWriter.copyOf(*download));
    }
    rowWriter.write(std::move(copies));
}

void Manager::carryOutResets()
{
    std::vector<juce::String> ids;
    {
        const juce::ScopedLock scopedLock(lock);
        ids = pendingResets.takeAll();
    }

    juce::StringArray later;
    for (const auto& id : ids)
    {
        Download* download = nullptr;
        {
            const juce::ScopedLock scopedLock(lock);
            download = find(id);
            if (download == nullptr || pendingDeletes.contains(id))
                continue;
            if (heldForMove.contains(id))
            {
                later.add(id);
                continue;
            }
        }
        if (!stop(*download, "Reset"))
        {
            later.add(id);
            continue;
        }
        {
            // Checked again: a move asked for while the thread was stopping may be copying the
            // very file the reset deletes.
            const juce::ScopedLock scopedLock(lock);
            if (heldForMove.contains(id))
            {
                later.add(id);
                continue;
            }
            // Stored below, outside the lock that the views poll under.
            download->clearProgress();
        }
        saveDownload(download);
    }

    const juce::ScopedLock scopedLock(lock);
    for (const auto& id : later)
        pendingResets.add(id);
}

void Manager::carryOutRemovals()
{
    juce::StringArray later;
    juce::Array<Download*> removable;
    {
        const juce::ScopedLock scopedLock(lock);
        for (const auto& id : pendingDeletes.takeAll())
        {
            auto* download = find(id);
            if (download == nullptr)
                continue;
            if (heldForMove.contains(id))
                later.add(id);
            else
                removable.add(download);
        }
    }

    // A download whose thread still runs is never freed: it is tried again next pass. Only this
    // thread deletes downloads, so the pointers stay valid without the lock.
    for (auto* download : stopTogether(removable, "Deleted"))
    {
        later.add(idOf(*download));
        removable.removeFirstMatchingValue(download);
    }

    std::vector<std::unique_ptr<Download>> removed;
    juce::StringArray removedIds;
    {
        const juce::ScopedLock scopedLock(lock);
        // A move asked for while the threads were stopping holds its download now: the mover
        // will touch it, so it is removed once the move is done.
        for (int index = removable.size(); --index >= 0;)
        {
            if (const auto id = idOf(*removable.getUnchecked(index)); heldForMove.contains(id))
            {
                later.add(id);
                removable.remove(index);
            }
        }
        for (const auto& id : later)
            pendingDeletes.add(id);
        if (removable.isEmpty())
            return;

        const std::unordered_set<Download*> leaving(removable.begin(), removable.end());
        for (auto* download : removable)
        {
            const auto id = idOf(*download);
            removedIds.add(id);
            byId.erase(id);
            pendingResets.remove(id);
        }
        rowWriter.retire(removedIds);
        // One pass over the list for the whole set; the objects are deleted after the lock is
        // released, so the views never wait for that.
        for (int index = downloads.size(); --index >= 0;)
            if (leaving.count(downloads.getUnchecked(index)) != 0)
                removed.emplace_back(downloads.removeAndReturn(index));
    }

    // Outside the manager lock: one transaction for every row, however many there are. The rows
    // go before the order is stored without them: a program killed in between finds ids in the
    // order that name no row (skipped), never removed downloads back at the end of the list.
    const auto undeleted = rowWriter.deleteRetiredRows(removedIds);
    removed.clear();
    saveOrderLogged();
    const juce::ScopedLock scopedLock(lock);
    keepForLaterDelete(undeleted);
}

juce::Array<Download*> Manager::stopTogether(const juce::Array<Download*>& candidates, const juce::String& reason)
{
    juce::Array<Download*> running;
    for (auto* download : candidates)
        if (download->isThreadRunning())
            running.add(download);
    // Every line first, then every request, so that none waits behind another's winding down.
    for (auto* download : running)
        log("Stopping download " + download->getId() + " (" + reason + ")");
    for (auto* download : running)
        download->signalThreadShouldExit();
    const auto deadline = now() + environment.timing.downloadStopMilliseconds;
    juce::Array<Download*> stillRunning;
    for (auto* download : running)
        if (!waitUntilStopped(*download, deadline))
            stillRunning.add(download);
    return stillRunning;
}

void Manager::retryRowDeletes()
{
    juce::StringArray ids;
    {
        const juce::ScopedLock scopedLock(lock);
        ids.swapWith(unfinishedRowDeletes);
    }
    if (ids.isEmpty())
        return;
    const auto undeleted = rowWriter.deleteRetiredRows(ids);
    const juce::ScopedLock scopedLock(lock);
    keepForLaterDelete(undeleted);
}

void Manager::keepForLaterDelete(const juce::StringArray& undeletedIds)
{
    unfinishedRowDeletes.addArray(undeletedIds);
    unfinishedRowDeletes.removeDuplicates(false);
}

void Manager::applyGlobalSpeedLimit()
{
    globalSpeedLimit->setLimit(Settings::getInt("max_download_rate"));
}

void Manager::shutDown()
{
    isShuttingDown = true;
    juce::Array<Download*> all;
    {
        const juce::ScopedLock scopedLock(lock);
        all.addArray(downloads);
    }

    // Every running download is asked at once, so they stop in parallel within one bound. Only
    // this thread starts downloads, so one that is not running now stays stopped: it needs no
    // stop request, no wait and no log line.
    for (auto* download : stopTogether(all, "Shutting down"))
        log("Download " + download->getId() + " did not stop within "
            + juce::String(environment.timing.downloadStopMilliseconds) + " ms");

    guarded("row deletes", [this] { retryRowDeletes(); });
    guarded("final save", [this] {
        std::vector<DownloadRowWriter::Copy> copies;
        {
            const juce::ScopedLock scopedLock(lock);
            copies.reserve((size_t) downloads.size());
            for (auto* download : downloads)
                copies.push_back(rowWriter.copyOf(*download));
        }
        rowWriter.write(std::move(copies));
    });
    log("Manager shutting down");
}

bool Manager::stop(Download& download, const juce::String& reason)
{
    if (!download.isThreadRunning())
        return true;
    log("Stopping download " + download.getId() + " (" + reason + ")");
    download.signalThreadShouldExit();
    return waitUntilStopped(download, now() + environment.timing.downloadStopMilliseconds);
}

bool Manager::waitUntilStopped(Download& download, juce::int64 deadline)
{
    // On this thread a stop gives way to an exit request: the shut-down stops everything anyway,
    // and the thread must end within its own bound.
    const bool onThisThread = juce::Thread::getCurrentThread() == this;
    while (download.isThreadRunning())
    {
        const auto left = deadline - now();
        if (left <= 0)
            return false;
        if (onThisThread && threadShouldExit() && !isShuttingDown)
            return false;
        download.waitForThreadToExit(static_cast<int>(juce::jmin<juce::int64>(left, stopPollMilliseconds)));
    }
    return true;
}

juce::String Manager::idOf(Download& download)
{
    const juce::ScopedLock infoLock(download.infoLock);
    return download.info.id;
}

juce::int64 Manager::now()
{
    return MonotonicClock::steady().nowMilliseconds();
}

void Manager::log(const juce::String& text)
{
    if (auto* logger = juce::Logger::getCurrentLogger())
        logger->writeToLog(text);
    else
        std::cerr << text << std::endl;
}
