#include "Manager.h"

#include "CurlGlobal.h"
#include "DownloadCallbackGate.h"
#include "DownloadSpec.h"
#include "EngineLog.h"
#include "Utf8Text.h"

#include "Db.h"
#include "FileOpener.h"
#include "Settings.h"

#include <juce_events/juce_events.h>

#include <unordered_set>

//==================================================================================================
JUCE_IMPLEMENT_SINGLETON(Manager)

Manager::Manager() : Manager(Environment())
{
}

Manager::Manager(Environment managerEnvironment)
    : juce::Thread("KEL_Manager"),
      environment(managerEnvironment),
      listeners(std::make_shared<ManagerListeners>()),
      stopper(managerEnvironment.timing.downloadStopMilliseconds, [this] { return isLeavingStopWait(); }),
      removals(lock, *this, stopper),
      moves(lock, *this, stopper, managerEnvironment.moveFile),
      updateChecks(lock, [this] { notify(); }, listeners,
                   managerEnvironment.checkForUpdates
                       ? UpdateCheckRequests::Hook([this](bool manual) { checkForUpdates(manual); })
                       : UpdateCheckRequests::Hook()),
      statusReader(lock, queues),
      startStop(lock, downloads.items(), queues, stopper, *this,
                [] { return Settings::getInt64("max_concurrent_downloads"); }),
      globalSpeedLimit(std::make_shared<SpeedLimit>()),
      storedOrder([] { return Settings::getString("download_order"); },
                  [](const juce::String& order) { Settings::set("download_order", order); }),
      pacer(lock, downloads.items(), *this,
            { managerEnvironment.timing.tickMilliseconds, managerEnvironment.timing.saveIntervalMilliseconds,
              managerEnvironment.timing.passMilliseconds }),
      duties(passSteps(), pacer, stopper, globalSpeedLimit, [] { return Settings::getInt("max_download_rate"); })
{
    gate = std::make_unique<DownloadCallbackGate>(*this, *this);
    curl = CurlGlobal::acquire();
}

Manager::~Manager()
{
    moves.cancelAll();
    signalThreadShouldExit();
    notify();
    if (!waitForThreadToExit(environment.timing.threadStopMilliseconds))
    {
        // Killing it would leave its locks and the database in an unknown state.
        EngineLog::write("The manager thread did not stop within "
                         + juce::String(environment.timing.threadStopMilliseconds) + " ms; waiting for it");
        waitForThreadToExit(-1);
    }

    DownloadSpec::deleteInstance();
    updateChecks.endOwnCheck(); // joins a running check before libcurl may be released below
    listeners->close();

    if (downloads.deleteAll(environment.timing.downloadStopMilliseconds))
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
        queues.load(storedQueues);
        if (queues.find(1) == nullptr)
            addMainQueue();
    }

    auto records = Db::getInstance()->getDownloads();
    std::vector<DownloadRowWriter::Copy> settledMoves;
    std::vector<std::unique_ptr<Download>> loaded;
    std::unordered_set<juce::String> loadedIds;
    for (auto& record : records)
    {
        if (!loadedIds.insert(record.id).second)
            continue;
        {
            const juce::ScopedLock scopedLock(lock);
            record.queueId = resolveQueueId(record.queueId);
        }
        // A row stored before links lost their login is moved the same way; the row follows at
        // its next save.
        record.takeLoginOutOfLinks();
        const bool settled = DownloadMover::settleInterruptedMove(record);
        auto download = createDownload(record);
        {
            const juce::ScopedLock scopedLock(lock);
            wire(*download);
        }
        if (settled)
            settledMoves.push_back(rowWriter.copyOf(*download));
        loaded.push_back(std::move(download));
    }
    rowWriter.write(std::move(settledMoves));

    {
        const juce::ScopedLock scopedLock(lock);
        // Downloads the stored order does not name follow, in the order the database gave them.
        downloads.load(std::move(loaded), storedOrder.load());
        saveOrderLogged();
    }

    startThread();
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

Download* Manager::find(const juce::String& id)
{
    return downloads.find(id);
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
    juce::Array<Download*> leaving;
    for (const auto& id : ids)
        if (auto* download = find(id))
            leaving.add(download);
    auto taken = unlist(leaving);
    // Rows that were written before another failed go too; a failed delete is tried again later.
    removals.keepForLaterDelete(rowWriter.deleteRetiredRows(ids));
    EngineLog::write("Dropped " + juce::String(ids.size()) + " new downloads whose rows could not be stored");
    return taken;
}

std::vector<std::unique_ptr<Download>> Manager::unlist(const juce::Array<Download*>& leaving)
{
    const juce::ScopedLock scopedLock(lock);
    juce::StringArray ids;
    for (auto* download : leaving)
        ids.add(ListedDownloads::idOf(*download));
    rowWriter.retire(ids);
    return downloads.take(leaving);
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
        EngineLog::write("Refused to add download " + info.id + ": it is in the list already");
        return nullptr;
    }

    rowWriter.allow(info.id);
    removals.forgetRowDelete(info.id);
    auto* download = downloads.add(createDownload(info));
    wire(*download);
    return download;
}

void Manager::resetDownload(const juce::String& id)
{
    if (removals.queueReset(id))
        notify();
}

void Manager::removeDownload(const juce::String& id)
{
    removeDownloads(juce::StringArray(id));
}

void Manager::removeDownloads(const juce::StringArray& ids)
{
    removals.queueRemovals(ids);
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
    removeDownloads(downloads.idsOf(onlyFinished));
}

void Manager::pauseDownload(const juce::String& id)
{
    edit(id, [this](Download& download) {
        const juce::ScopedLock infoLock(download.infoLock);
        if (download.isFinished())
            return;
        download.info.paused = true;
        // Without ranges the file cannot be continued: it starts again from byte 0, once a move
        // under way has let go of the file.
        if (!download.info.canResume)
        {
            if (moves.isHeld(download.info.id))
                removals.deferReset(download.info.id);
            else
                download.clearProgress(); // stored by edit
        }
    });
}

void Manager::resumeDownload(const juce::String& id)
{
    edit(id, [](Download& download) {
        const juce::ScopedLock infoLock(download.infoLock);
        download.info.paused = false;
    });
}

void Manager::retryDownload(const juce::String& id)
{
    edit(id, [](Download& download) {
        const juce::ScopedLock infoLock(download.infoLock);
        download.info.setFailure(DownloadInfo::noError, 0);
    });
}

void Manager::updateDownload(DownloadInfo& edited)
{
    edit(edited.id, [this, &edited](Download& download) {
        if (!Scheduler::isEnabled(edited.schedule))
            edited.schedule = {};
        edited.queueId = resolveQueueId(edited.queueId);
        {
            const juce::ScopedLock infoLock(download.infoLock);
            auto& info = download.info;
            info.username = edited.username;
            info.password = edited.password;
            info.referer = edited.referer;
            info.headers.copyFromSource(edited.headers);
            info.queueId = edited.queueId;
            info.maxDownloadRate = edited.maxDownloadRate;
            download.setSchedule(edited.schedule);
            // A new login asks for a new probe; a running download keeps the reply it is using.
            if (edited.needsInfo && !download.isThreadRunning())
                info.needsInfo = true;
        }
        wire(download);
    });
}

void Manager::setDownloadQueue(const juce::String& id, int queueId)
{
    const juce::ScopedLock scopedLock(lock);
    if (findQueue(queueId) == nullptr)
        return;
    edit(id, [this, queueId](Download& download) {
        {
            const juce::ScopedLock infoLock(download.infoLock);
            download.info.queueId = queueId;
        }
        wire(download);
    });
}

void Manager::setDownloadSpeedLimit(const juce::String& id, int bytesPerSecond)
{
    edit(id, [bytesPerSecond](Download& download) {
        const juce::ScopedLock infoLock(download.infoLock);
        download.info.maxDownloadRate = bytesPerSecond;
    });
}

void Manager::setDownloadSchedule(const juce::String& id, const juce::String& scheduleText)
{
    edit(id, [&scheduleText](Download& download) {
        download.setSchedule(Scheduler::isEnabled(scheduleText) ? scheduleText : juce::String());
    });
}

void Manager::edit(const juce::String& id, const std::function<void(Download&)>& change)
{
    const juce::ScopedLock scopedLock(lock);
    if (auto* download = find(id))
    {
        change(*download);
        saveDownload(download);
    }
}

int Manager::moveDownloadUp(const juce::String& id)
{
    return reorder([&] { return downloads.moveUp(id); });
}

int Manager::moveDownloadDown(const juce::String& id)
{
    return reorder([&] { return downloads.moveDown(id); });
}

int Manager::moveDownloadToTop(const juce::String& id)
{
    return reorder([&] { return downloads.moveToTop(id); });
}

int Manager::moveDownloadToBottom(const juce::String& id)
{
    return reorder([&] { return downloads.moveToBottom(id); });
}

int Manager::reorder(const std::function<ListedDownloads::Move()>& move)
{
    const juce::ScopedLock scopedLock(lock);
    const auto result = move();
    if (result.moved)
        saveOrderLogged();
    return result.index;
}

bool Manager::moveDownloadTo(const juce::String& id, const juce::String& path, MoveDone done)
{
    return moves.move(id, path, std::move(done));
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
    return statusReader.statusesOf(downloads.items());
}

DownloadStatus Manager::getDownloadStatus(Download* download)
{
    return statusReader.statusOf(*download);
}

juce::Array<DownloadSummary> Manager::getDownloadSummaries()
{
    const juce::ScopedLock scopedLock(lock);
    return statusReader.summariesOf(downloads.items());
}

std::optional<DownloadStatus> Manager::findDownloadStatus(const juce::String& id)
{
    const juce::ScopedLock scopedLock(lock);
    auto* download = find(id);
    if (download == nullptr)
        return std::nullopt;
    return getDownloadStatus(download);
}

//==================================================================================================
// Queues

std::unique_ptr<QueueInfo> Manager::getQueue(int queueId)
{
    return queues.copyOf(queueId);
}

juce::Array<QueueInfo> Manager::getQueues()
{
    return queues.records();
}

juce::String Manager::getQueueName(const QueueInfo& queue)
{
    return QueueSet::displayName(queue);
}

juce::String Manager::getUniqueQueueName(int queueId)
{
    return queues.uniqueName(queueId);
}

QueueInfo Manager::addQueue(QueueInfo info)
{
    return queues.add(std::move(info));
}

QueueInfo Manager::addMainQueue()
{
    const juce::ScopedLock scopedLock(lock);
    const auto record = queues.addMain();
    // Downloads that fell back to the main queue feed its new limiter from now on.
    for (auto* download : downloads)
        wire(*download);
    return record;
}

void Manager::updateQueue(const QueueInfo& info)
{
    const juce::ScopedLock scopedLock(lock);
    if (queues.update(info))
        markChanged();
}

void Manager::setQueuePaused(int queueId, bool paused)
{
    const juce::ScopedLock scopedLock(lock);
    queues.setPaused(queueId, paused);
    markChanged();
}

bool Manager::deleteQueue(int queueId)
{
    const juce::ScopedLock scopedLock(lock);
    if (!queues.erase(queueId))
        return false;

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
    writeOrder(false);
}

void Manager::saveOrderLogged()
{
    writeOrder(true);
}

void Manager::writeOrder(bool logFailure)
{
    markChanged();
    juce::StringArray ids;
    std::uint64_t ticket = 0;
    {
        const juce::ScopedLock scopedLock(lock);
        ids = downloads.ids();
        ticket = storedOrder.takeTicket();
    }
    // Written outside the manager lock (unless the caller holds it).
    if (logFailure)
        storedOrder.writeLogged(ids, ticket);
    else
        storedOrder.write(ids, ticket);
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

void Manager::requestUpdateCheck(bool manual)
{
    updateChecks.request(manual);
}

void Manager::setUpdateCheckHook(std::function<void(bool manual)> hook)
{
    updateChecks.setHook(std::move(hook));
}

bool Manager::isUpdateCheckRequested()
{
    return updateChecks.isRequested();
}

bool Manager::isCheckingForUpdates()
{
    return updateChecks.isChecking();
}

void Manager::postNewVersionAvailable(std::unique_ptr<Updater::Info> info, bool manual)
{
    ManagerListeners::postNewVersion(listeners, std::move(info), manual);
}

void Manager::checkForUpdates(bool manual)
{
    updateChecks.startOwnCheck(manual);
}

//==================================================================================================
// Saving and completion

Download* Manager::findDownload(const juce::String& id)
{
    return find(id);
}

bool Manager::isHeldForMove(const juce::String& id)
{
    return moves.isHeld(id);
}

bool Manager::hasWorkWaiting(const juce::String& id)
{
    return moves.isHeld(id) || removals.isQueued(id);
}

bool Manager::isExiting()
{
    return threadShouldExit();
}

bool Manager::writeRow(Download& download)
{
    return rowWriter.write({ rowWriter.copyOf(download) });
}

juce::StringArray Manager::deleteRows(const juce::StringArray& ids)
{
    return rowWriter.deleteRetiredRows(ids);
}

void Manager::saveDownload(Download* download)
{
    markChanged();
    writeRow(*download);
}

void Manager::onDownloadComplete(Download* download)
{
    saveDownload(download);
    auto status = getDownloadStatus(download);
    ManagerListeners::post(listeners, [status](Listener& listener) { listener.onDownloadComplete(status); });
}

//==================================================================================================
// The thread

void Manager::run()
{
    pacer.start();
    while (!threadShouldExit())
    {
        duties.pass();
        wait(pacer.millisecondsToNextPass());
    }
    isShuttingDown = true;
    duties.shutDown();
}

void Manager::markChanged()
{
    pacer.countChange();
    notify();
    ManagerListeners::postListChanged(listeners);
}

bool Manager::hasQueuedWork()
{
    const juce::ScopedLock scopedLock(lock);
    return removals.hasWork() || moves.hasHolds() || updateChecks.hasWork();
}

PassDuties::Steps Manager::passSteps()
{
    PassDuties::Steps steps;
    steps.runRequestedUpdateCheck = [this] { updateChecks.runIfRequested(); };
    steps.carryOutResets = [this] { removals.carryOutResets(); };
    steps.carryOutRemovals = [this] { removals.carryOutRemovals(); };
    steps.retryRowDeletes = [this] { removals.retryRowDeletes(); };
    steps.restoreMainQueue = [this] {
        const juce::ScopedLock scopedLock(lock);
        if (findQueue(1) == nullptr)
            addMainQueue();
    };
    steps.stopWhatShouldNotRun = [this] { startStop.stopWhatShouldNotRun(); };
    steps.enforceConcurrencyLimit = [this] { startStop.enforceConcurrencyLimit(); };
    steps.startOneDownload = [this] { startStop.startOneDownload(); };
    steps.saveDownloads = [this](bool onlyRunning) { saveDownloads(onlyRunning); };
    steps.hasMainQueue = [this] { return findQueue(1) != nullptr; };
    steps.hasQueuedWork = [this] { return hasQueuedWork(); };
    steps.isExiting = [this] { return threadShouldExit(); };
    steps.listedDownloads = [this] {
        juce::Array<Download*> all;
        const juce::ScopedLock scopedLock(lock);
        all.addArray(downloads.items());
        return all;
    };
    return steps;
}

void Manager::saveDownloads(bool onlyRunning)
{
    std::vector<DownloadRowWriter::Copy> copies;
    {
        const juce::ScopedLock scopedLock(lock);
        copies.reserve((size_t) downloads.size());
        for (auto* download : downloads)
            if (!onlyRunning || download->isThreadRunning())
                copies.push_back(rowWriter.copyOf(*download));
    }
    rowWriter.write(std::move(copies));
}

// On this thread a stop gives way to an exit request: the shut-down stops everything anyway, and
// the thread must end within its own bound.
bool Manager::isLeavingStopWait()
{
    return juce::Thread::getCurrentThread() == this && threadShouldExit() && !isShuttingDown;
}
