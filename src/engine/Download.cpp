#include "Download.h"

#include "CurlOptions.h"
#include "DestinationReservations.h"
#include "DownloadSaver.h"
#include "TransferSettings.h"
#include "DownloadSpec.h"
#include "DownloadSpecJob.h"
#include "EngineLog.h"
#include "TransferFailure.h"
#include "ContentRange.h"
#include "Utf8Text.h"

#include "DataSizes.h"
#include "Filenames.h"
#include "KelLogger.h"

#include <cerrno>

namespace
{
constexpr long receiveBufferSize = 131072;
// Under a speed limit libcurl reads at most this share of a second's allowance at once, so one
// block is a small step of the limit and bursts stay small.
constexpr long blocksPerSecondUnderLimit = 64;
constexpr long smallestReceiveBufferSize = 16384;
// Written bytes after which the disk is asked to start writing them back, ahead of the next sync.
constexpr juce::int64 writeBackBytes = 8 * 1048576;
constexpr int maxNameAttempts = 1000;

bool is2xx(long code)
{
    return code >= 200 && code <= 299;
}

bool isHttpScheme(CURL* handle)
{
    const char* scheme = nullptr;
    if (curl_easy_getinfo(handle, CURLINFO_SCHEME, &scheme) != CURLE_OK || scheme == nullptr)
        return true;
    return juce::String(scheme).startsWithIgnoreCase("http");
}

juce::String redacted(const juce::String& url)
{
    return KelLogger::redactUrl(url);
}

juce::String newShortId()
{
    return juce::Uuid().toString().substring(0, 5);
}

// The free space for a file that may not exist yet: that of the nearest existing folder.
juce::int64 freeSpaceFor(const juce::File& destination)
{
    auto existing = destination;
    for (int level = 0; level < 5 && !existing.exists(); ++level)
        existing = existing.getParentDirectory();
    return existing.getBytesFreeOnVolume();
}
}

Download::Download(const DownloadInfo& record) : Download(record, Environment())
{
}

Download::Download(const DownloadInfo& record, Environment environment)
    : juce::Thread("KEL_Download: " + record.id),
      info(record),
      saver(environment.saver),
      settings(environment.settings),
      timing(environment.timing),
      secureAddressesOnly(environment.secureAddressesOnly),
      ownSpeedLimit(std::make_shared<SpeedLimit>()),
      shortId(newShortId()),
      rateMeter(environment.timing.rateSampleMilliseconds)
{
    beforeSync = std::move(environment.beforeSync);
    schedule.load(info.schedule);
    rateMeter.reset(now());
    juce::Thread::addListener(&exitWatcher);

    // Claim the file at once, so that a second download of the same destination is refused
    // from the start rather than writing into it.
    const juce::File destination(info.destination);
    if (!info.needsInfo && info.destination.isNotEmpty() && !destination.isDirectory())
        claimDestination(destination);
}

Download::~Download()
{
    stopThread(3000);
    juce::Thread::removeListener(&exitWatcher);
    if (reservedDestination != juce::File())
        DestinationReservations::release(reservedDestination, this);
}

TransferSettings& Download::getSettings()
{
    return settings != nullptr ? *settings : TransferSettings::stored();
}

juce::int64 Download::now() const
{
    return MonotonicClock::steady().nowMilliseconds();
}

void Download::wakeUp()
{
    const std::lock_guard<std::mutex> guard(wakeLock);
    if (wakeMulti != nullptr)
        curl_multi_wakeup(wakeMulti);
    if (currentTicket != nullptr)
        currentTicket->cancel();
}

juce::String Download::getId()
{
    const juce::ScopedLock lock(infoLock);
    return shortId + ":" + runId;
}

void Download::writeLog(const juce::String& text)
{
    EngineLog::write("[" + getId() + "] " + text);
}

double Download::getDownloadRate()
{
    const juce::ScopedLock lock(infoLock);
    return isThreadRunning() ? rateMeter.getRate() : 0.0;
}

void Download::reset()
{
    if (clearProgress())
        save();
}

bool Download::clearProgress()
{
    if (isThreadRunning())
        return false;

    const juce::ScopedLock lock(infoLock);
    info.resetChunks();
    info.setFailure(DownloadInfo::noError, 0);
    info.needsInfo = true;

    // Only a plain file that no other download holds is ours to delete.
    const juce::File destination(info.destination);
    if (info.destination.isNotEmpty() && DestinationFile::isRegularFile(destination) && destination.hasWriteAccess()
        && claimDestination(destination))
        destination.deleteFile();
    return true;
}

void Download::setSchedule(const juce::String& text)
{
    const juce::ScopedLock lock(infoLock);
    info.schedule = text;
    schedule.load(text);
}

void Download::addListener(Listener* listener)
{
    const juce::ScopedLock lock(infoLock);
    listeners.addIfNotAlreadyThere(listener);
}

void Download::removeListener(Listener* listener)
{
    const juce::ScopedLock lock(infoLock);
    listeners.removeFirstMatchingValue(listener);
}

void Download::setQueueSpeedLimit(std::shared_ptr<SpeedLimit> limit)
{
    const juce::ScopedLock lock(infoLock);
    queueSpeedLimit = std::move(limit);
}

void Download::setGlobalSpeedLimit(std::shared_ptr<SpeedLimit> limit)
{
    const juce::ScopedLock lock(infoLock);
    globalSpeedLimit = std::move(limit);
}

DownloadInfo Download::getInfo()
{
    const juce::ScopedLock lock(infoLock);
    return info;
}

void Download::save()
{
    if (saver != nullptr)
        saver->saveDownload(this);
}

void Download::tellListeners()
{
    const juce::ScopedLock lock(infoLock);
    for (auto* listener : juce::Array<Listener*>(listeners))
        listener->onDownloadComplete(this);
}

bool Download::isFinished()
{
    const juce::ScopedLock lock(infoLock);
    return isFinishedLocked();
}

bool Download::isFinishedLocked() const
{
    if (info.error != DownloadInfo::noError || info.paused || info.needsInfo || !activeChunks.empty())
        return false;
    return isTableComplete();
}

bool Download::isComplete()
{
    const juce::ScopedLock lock(infoLock);
    return activeChunks.empty() && isTableComplete();
}

bool Download::isTableComplete() const
{
    // An unknown length never completes by counting: a finished stream records its length.
    if (info.length < 0)
        return false;
    // An empty table of a known length 0 is how a finished empty file is recorded.
    if (info.length == 0 && info.chunks.isEmpty())
        return true;
    return info.hasAllBytes();
}

int Download::getNextChunk()
{
    const auto maxConnections = juce::jmax<juce::int64>(1, getSettings().getMaxConnectionsPerDownload());

    const juce::ScopedLock lock(infoLock);
    if (isTableComplete() || static_cast<juce::int64>(activeChunks.size()) >= maxConnections)
        return -1;

    juce::Array<int> running;
    bool anyReceiving = false;
    for (const auto& chunk : activeChunks)
    {
        // A download its limits hold back gains nothing from another connection.
        if (chunk->heldByLimit)
            return -1;
        running.add(chunk->index);
        anyReceiving = anyReceiving || chunk->acceptedReply;
    }
    // Connections open one by one, and only once the server has answered one of them well.
    if (!activeChunks.empty() && !anyReceiving)
        return -1;
    // A chunk whose last bytes are not yet durable and counted is not started again until they are.
    for (const auto* counts : { &unsyncedCounts, &syncingCounts })
        for (const auto& entry : *counts)
            running.addIfNotAlreadyThere(entry.first);

    return info.findNextChunk(running);
}

//==============================================================================
void Download::run()
{
    try
    {
        beginRun();

        bool needsInfo = false;
        {
            const juce::ScopedLock lock(infoLock);
            writeLog("Starting download " + redacted(info.source));
            needsInfo = info.needsInfo;
        }
        if (needsInfo)
            fetchInfo();
        save();

        bool failed = false;
        {
            const juce::ScopedLock lock(infoLock);
            failed = info.error != DownloadInfo::noError || info.needsInfo;
        }

        // A stop during the probe ends the run before anything touches the destination.
        if (!failed && !threadShouldExit() && prepareDestination())
        {
            syncWorker = std::make_unique<FileSyncWorker>(
                file, FileSyncWorker::Hooks { [this] { wakeTransferLoop(); }, beforeSync });
            transferLoop();
            endTransfers();

            const juce::ScopedLock lock(infoLock);
            if (info.error != DownloadInfo::noError)
                writeLog("Failed to download " + info.destination);
            else if (isComplete())
                writeLog("Finished downloading " + info.destination);
        }
    }
    catch (const std::exception& e)
    {
        writeLog("Download stopped by an internal error: " + Utf8Text::fromCString(e.what()));
        endTransfers();
        failWith(DownloadInfo::httpError);
    }

    syncWorker.reset();
    {
        const std::lock_guard<std::mutex> guard(wakeLock);
        wakeMulti = nullptr;
    }
    multi.reset();
    tellListeners();
}

void Download::beginRun()
{
    {
        const juce::ScopedLock lock(infoLock);
        runId = newShortId();
    }
    gotData = false;
    writeFailed = false;
    rateMeter.reset(now());
    lastFailureTime.reset();
    lastTimeoutCheck = now();
    lastSyncTime = now();
    failureStreak = 0;
    bytesAtLastFailure = -1;
    restartCount = 0;
    pendingRestart.reset();
    dropUnsyncedCounts();

    multi = std::make_unique<CurlMultiHandle>();
    const std::lock_guard<std::mutex> guard(wakeLock);
    wakeMulti = multi->get();
    // A stop asked for before the handle existed found nothing to wake: the waits are bounded.
}

void Download::failWith(int error, int httpCode)
{
    const juce::ScopedLock lock(infoLock);
    info.setFailure(error, httpCode);
}

//==============================================================================
// The probe

void Download::fetchInfo()
{
    DownloadSpecJob::Request request;
    {
        const juce::ScopedLock lock(infoLock);
        request.url = info.source;
        request.username = info.username;
        request.password = info.password;
        request.referer = info.referer;
        request.headers = info.headers;
        writeLog("Requesting info for " + redacted(info.source));
    }
    auto& currentSettings = getSettings();
    request.proxyUrl = currentSettings.getProxyUrl();
    if (request.proxyUrl.isNotEmpty())
        request.proxyAuth = currentSettings.getProxyAuth();
    request.dataTimeoutMilliseconds = currentSettings.getDataTimeoutMilliseconds();
    request.waitMilliseconds = timing.transferWaitMilliseconds;
    request.secureAddressesOnly = secureAddressesOnly;

    auto ticket = std::make_shared<DownloadSpecTicket>();
    {
        const std::lock_guard<std::mutex> guard(wakeLock);
        currentTicket = ticket;
    }
    DownloadSpec::getInstance()->addJob(new DownloadSpecJob(std::move(request), ticket), true);

    std::optional<DownloadSpecInfo> result;
    while (!result && !threadShouldExit())
        result = ticket->waitForResult(timing.probePollMilliseconds);

    {
        const std::lock_guard<std::mutex> guard(wakeLock);
        currentTicket.reset();
    }
    if (!result || threadShouldExit())
    {
        // Stopped: the probe ends soon and its result goes nowhere. A result that arrives with the
        // stop is dropped too: the stop cancels the probe, and a cancelled probe answers "failed",
        // which must not turn a pause into an error.
        ticket->cancel();
        return;
    }
    applyProbeResult(*result);
}

void Download::applyProbeResult(const DownloadSpecInfo& result)
{
    juce::File folder;
    juce::String name;
    {
        const juce::ScopedLock lock(infoLock);
        if (!takeProbeResult(result, folder, name))
            return;
    }
    // Outside the lock: naming the file stores the record, and no status read waits for that.
    claimNewDestination(folder, name);
    writeLog("Received download information, starting download");
}

bool Download::takeProbeResult(const DownloadSpecInfo& result, juce::File& folder, juce::String& name)
{
    if (!result.succeeded)
    {
        writeLog("Unable to load download info, exiting");
        if (result.transferError.isNotEmpty())
            writeLog("Transfer error: " + result.transferError);
        info.setFailure(DownloadInfo::httpError, result.responseCode, result.failureCause);
        return false;
    }

    // The record keeps its id, queue, referer, headers, schedule, speed limit and pause state.
    info.source = result.url;
    info.original = result.originalUrl;
    info.username = result.username;
    info.password = result.password;
    info.length = result.contentLength;
    info.canResume = result.resumable;
    info.validator = result.validator;
    info.chunkSize = DownloadSpec::getChunkSize(result.contentLength, result.resumable);
    info.setFailure(DownloadInfo::noError, 0);
    info.needsInfo = false;
    info.downloadOrder = 0;
    info.resetChunks();

    name = result.chooseFileName(info.suggestedName);

    const juce::File current(info.destination);
    folder = info.destination.isNotEmpty() && current.isDirectory() ? current : current.getParentDirectory();
    return true;
}

bool Download::claimDestination(const juce::File& destination)
{
    const juce::ScopedLock lock(infoLock);
    if (destination == reservedDestination)
        return true;
    if (!DestinationReservations::reserve(destination, this))
        return false;
    if (reservedDestination != juce::File())
        DestinationReservations::release(reservedDestination, this);
    reservedDestination = destination;
    return true;
}

// The record names each new file, and is stored, before the file is created: a crash in between
// leaves a record that owns its file (or names one that does not exist yet), never a file that no
// record owns, which a restart would step around with a new name.
void Download::claimNewDestination(const juce::File& folder, const juce::String& name)
{
    // Called without infoLock: each record is stored outside it. Only this thread changes the
    // destination while it runs, so reading it here needs no lock; changing it does.
    const auto unclaimed = info.destination;
    folder.createDirectory();
    const auto first = Filenames::getUniqueFilename(name, folder.getFullPathName());

    for (int attempt = 0; attempt < maxNameAttempts; ++attempt)
    {
        const auto candidate = attempt == 0 ? first
                                            : Filenames::getUniqueFilename(first.getFileNameWithoutExtension() + "_"
                                                                               + juce::String(attempt)
                                                                               + first.getFileExtension(),
                                                                           folder.getFullPathName());
        const auto previous = reservedDestination;
        if (!claimDestination(candidate))
            continue;

        {
            const juce::ScopedLock lock(infoLock);
            info.destination = candidate.getFullPathName();
        }
        save();
        // Creating the file exclusively makes it ours: a file that appeared meanwhile is never
        // taken over. A folder that cannot be written is reported when the file is opened.
        if (DestinationFile::createNew(candidate) || errno != EEXIST)
            return;

        if (candidate != previous)
        {
            const juce::ScopedLock lock(infoLock);
            DestinationReservations::release(candidate, this);
            reservedDestination = juce::File();
            if (previous != juce::File())
                claimDestination(previous);
        }
    }
    {
        const juce::ScopedLock lock(infoLock);
        info.destination = unclaimed;
    }
    save();
}

//==============================================================================
// Checking and opening the destination

bool Download::prepareDestination()
{
    juce::File destination;
    bool resumesFromCounts = false;
    juce::int64 length = -1;
    juce::int64 missing = 0;
    {
        const juce::ScopedLock lock(infoLock);
        destination = juce::File(info.destination);
        resumesFromCounts = info.canResume && info.length >= 0;
        length = info.length;
        missing = resumesFromCounts ? length - info.getBytesDone() : length;
    }

    if (destination == juce::File() || !claimDestination(destination))
    {
        writeLog("The destination is in use by another download: " + destination.getFullPathName());
        failWith(DownloadInfo::cantWriteToDestination);
        return false;
    }

    destination.getParentDirectory().createDirectory();

    if (length > 0 && freeSpaceFor(destination) < missing)
    {
        failWith(DownloadInfo::insufficientDiskSpace);
        return false;
    }

    // Without ranges (or a length) the file is fetched whole from byte 0: empty it.
    if (!file.open(destination, !resumesFromCounts))
    {
        writeLog("Unable to open " + destination.getFullPathName() + ": " + file.getLastError());
        failWith(DownloadInfo::cantWriteToDestination);
        return false;
    }

    const juce::ScopedLock lock(infoLock);
    if (!resumesFromCounts)
    {
        info.resetChunks();
        return true;
    }

    // Counts that claim bytes beyond the end of the file mean the file was cut or replaced
    // behind our back: its bytes cannot be trusted, so start again.
    const auto size = file.getSize();
    for (int index = 0; index < info.chunks.size(); ++index)
    {
        const auto done = info.getChunkBytesDone(index);
        if (done > 0 && info.getChunkStart(index) + done > size)
        {
            writeLog("The partial file is shorter than its recorded progress, starting again from byte 0");
            info.resetChunks();
            if (!file.truncate(0))
            {
                failWith(DownloadInfo::cantWriteToDestination);
                return false;
            }
            break;
        }
    }
    return true;
}

//==============================================================================
// The transfer loop

void Download::transferLoop()
{
    while (!threadShouldExit())
    {
        if (writeFailed || isComplete())
            break;
        {
            const juce::ScopedLock lock(infoLock);
            if (info.error != DownloadInfo::noError)
                break;
        }

        handleFinishedTransfers();
        if (pendingRestart)
            restartFromZero();
        {
            const juce::ScopedLock lock(infoLock);
            if (writeFailed || info.error != DownloadInfo::noError)
                break;
        }

        followCurrentLimits();
        startNextChunk();
        waitAndPerform();
        if (pendingRestart)
            restartFromZero();
        stopStalledTransfers();

        collectSync();
        if ((unsyncedBytes > 0 || !unsyncedCounts.empty()) && now() - lastSyncTime >= timing.syncIntervalMilliseconds)
            startSync();
        else if (bytesSinceWriteBack >= writeBackBytes)
        {
            syncWorker->startWriteBack();
            bytesSinceWriteBack = 0;
        }
    }
}

// Running transfers follow the download's limits from the next pass: a changed limit of its own,
// and the limiter of the queue it is in now (moved to another queue, or its queue deleted).
void Download::followCurrentLimits()
{
    const juce::ScopedLock lock(infoLock);
    ownSpeedLimit->setLimit(info.maxDownloadRate);
    for (const auto& chunk : activeChunks)
    {
        chunk->queueLimit = queueSpeedLimit;
        chunk->globalLimit = globalSpeedLimit;
    }
}

void Download::waitAndPerform()
{
    // One wait, cut short by network activity, a transfer that may go on, a finished sync or a
    // stop request; never longer than a pass, so changed limits are read again soon.
    auto wait = static_cast<juce::int64>(timing.transferWaitMilliseconds);
    if (const auto heldFor = resumeHeldTransfers(); heldFor >= 0)
        wait = juce::jmin(wait, heldFor);

    int activeSockets = 0;
    curl_multi_poll(multi->get(), nullptr, 0, static_cast<int>(wait), &activeSockets);
    int running = 0;
    curl_multi_perform(multi->get(), &running);
}

juce::int64 Download::resumeHeldTransfers()
{
    juce::int64 nextDue = -1;
    const auto noteDue = [&nextDue](juce::int64 delay) { nextDue = nextDue < 0 ? delay : juce::jmin(nextDue, delay); };

    std::vector<ActiveChunk*> due;
    {
        const juce::ScopedLock lock(infoLock);
        for (const auto& chunk : activeChunks)
        {
            if (!chunk->heldByLimit)
                continue;
            if (const auto delay = getLimitDelay(*chunk); delay > 0)
            {
                noteDue(delay);
                continue;
            }
            chunk->heldByLimit = false;
            chunk->lastDataTime = now();
            due.push_back(chunk.get());
        }
    }

    // Libcurl may hand over the held block right inside curl_easy_pause, and the data callback
    // writes it to disk: that must not happen under infoLock, or a slow disk would stall every
    // status read. The chunks stay alive here, as only this thread adds or removes them.
    for (auto* chunk : due)
    {
        curl_easy_pause(chunk->easy.get(), CURLPAUSE_CONT);
        const juce::ScopedLock lock(infoLock);
        if (chunk->heldByLimit)
            noteDue(juce::jmax<juce::int64>(1, getLimitDelay(*chunk)));
    }
    return nextDue;
}

juce::int64 Download::getLimitDelay(const ActiveChunk& chunk)
{
    juce::int64 delay = 0;
    for (auto* limit : chunk.getLimits())
        if (limit != nullptr)
            delay = juce::jmax<juce::int64>(delay, limit->getDelayMilliseconds());
    return delay;
}

long Download::getReceiveBufferSize(const ActiveChunk& chunk) const
{
    long size = receiveBufferSize;
    for (auto* limit : chunk.getLimits())
        if (limit != nullptr)
            if (const auto bytesPerSecond = limit->getLimit(); bytesPerSecond > 0)
                size = juce::jmin<long>(size, static_cast<long>(juce::jmin<juce::int64>(bytesPerSecond / blocksPerSecondUnderLimit, receiveBufferSize)));
    return juce::jmax(size, smallestReceiveBufferSize);
}

void Download::startNextChunk()
{
    if (lastFailureTime && now() - *lastFailureTime < timing.failureBackoffMilliseconds)
        return;

    const juce::ScopedLock lock(infoLock);
    const int index = getNextChunk();
    if (index >= 0)
        startChunk(index);
}

void Download::startChunk(int index)
{
    auto chunk = std::make_unique<ActiveChunk>();
    chunk->index = index;
    chunk->owner = this;
    chunk->chunkStart = info.getChunkStart(index);
    chunk->target = info.getChunkTarget(index);
    if (info.usesByteRanges())
    {
        chunk->bytesDone = info.getChunkBytesDone(index);
        chunk->requestedStart = chunk->chunkStart + chunk->bytesDone;
    }
    else if (!file.truncate(0))
    {
        // A whole-file stream starts at byte 0: nothing of an earlier, longer attempt may stay
        // behind its end.
        writeLog("Unable to write to " + info.destination + ": " + file.getLastError());
        writeFailed = true;
        return;
    }
    chunk->bytesAtStart = chunk->bytesDone;
    chunk->lastDataTime = now();
    chunk->ownLimit = ownSpeedLimit;
    chunk->queueLimit = queueSpeedLimit;
    chunk->globalLimit = globalSpeedLimit;

    CURL* handle = chunk->easy.get();
    CurlOptions::applyTransferDefaults(handle);
    if (secureAddressesOnly && CurlOptions::allowSecureAddressesOnly(handle) != CURLE_OK)
    {
        writeLog("Unable to restrict the transfer to secure addresses");
        failWith(DownloadInfo::httpError);
        return;
    }
    curl_easy_setopt(handle, CURLOPT_URL, info.source.toRawUTF8());
    if (curl_easy_setopt(handle, CURLOPT_BUFFERSIZE, getReceiveBufferSize(*chunk)) != CURLE_OK)
        writeLog("Unable to set buffer size to 128k");

    auto& currentSettings = getSettings();
    const auto proxy = currentSettings.getProxyUrl();
    chunk->throughProxy = proxy.isNotEmpty();
    if (proxy.isNotEmpty())
    {
        curl_easy_setopt(handle, CURLOPT_PROXY, proxy.toRawUTF8());
        const auto proxyAuth = currentSettings.getProxyAuth();
        if (proxyAuth.isNotEmpty())
            curl_easy_setopt(handle, CURLOPT_PROXYUSERPWD, proxyAuth.toRawUTF8());
    }
    if (info.referer.isNotEmpty())
        curl_easy_setopt(handle, CURLOPT_REFERER, info.referer.toRawUTF8());
    // A login may be a password alone (an access token with no user name).
    if (info.username.isNotEmpty() || info.password.isNotEmpty())
    {
        curl_easy_setopt(handle, CURLOPT_USERNAME, info.username.toRawUTF8());
        curl_easy_setopt(handle, CURLOPT_PASSWORD, info.password.toRawUTF8());
    }
    chunk->requestHeaders = info.headers.setCurlHeaders(handle);
    if (chunk->requestedStart >= 0)
    {
        curl_easy_setopt(handle, CURLOPT_RANGE, info.getRangeText(index).toRawUTF8());
        askOnlyForTheKnownVersion(*chunk);
    }

    chunk->responseHeaders.attachTo(handle);
    curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, &Download::dataCallback);
    curl_easy_setopt(handle, CURLOPT_WRITEDATA, chunk.get());

    writeLog("Starting new chunk (chunk=" + juce::String(index) + ")");
    logSpeedLimit(chunk->ownLimit, "Download Speed Limit");
    logSpeedLimit(chunk->queueLimit, "Queue Speed Limit");
    logSpeedLimit(chunk->globalLimit, "Global Speed Limit");

    curl_multi_add_handle(multi->get(), handle);
    activeChunks.push_back(std::move(chunk));
}

// A file replaced on the server by one of the same length would otherwise be finished from the
// old version's first bytes and the new one's last. With If-Range the server sends the range only
// while the file is the version our bytes came from, and the whole new file otherwise: that 200
// reply makes the download start again from byte 0 (see checkReply).
void Download::askOnlyForTheKnownVersion(ActiveChunk& chunk)
{
    const auto validator = Headers::withoutLineBreaks(info.validator);
    if (validator.isEmpty() || !chunk.requestHeaders.append("If-Range: " + validator))
        return;
    curl_easy_setopt(chunk.easy.get(), CURLOPT_HTTPHEADER, chunk.requestHeaders.get());
}

void Download::logSpeedLimit(const std::shared_ptr<SpeedLimit>& limit, const juce::String& name)
{
    if (limit == nullptr)
        return;
    const auto bytesPerSecond = limit->getLimit();
    if (bytesPerSecond < 1)
        return;
    writeLog(name + " (" + DataSizes::formatSize(static_cast<double>(bytesPerSecond)) + "/s)");
}

//==============================================================================
// Receiving data

bool Download::checkReply(ActiveChunk& chunk)
{
    CURL* handle = chunk.easy.get();
    long code = 0;
    curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &code);
    chunk.http = isHttpScheme(handle);
    if (code == 0 && chunk.http)
        return false;

    chunk.replyChecked = true;
    chunk.responseCode = code;
    writeLog("Received response code for chunk (chunk=" + juce::String(chunk.index) + ", code=" + juce::String(code)
             + ")");
    if (chunk.http && !is2xx(code))
        return false;

    if (chunk.requestedStart >= 0 && !chunk.http && ftpFileChanged(chunk))
        return false;

    if (chunk.requestedStart >= 0 && chunk.http)
    {
        // A ranged reply must be the range asked for, of the file we know; bytes of anything
        // else would land at the wrong place.
        const auto contentRange = ContentRange::parse(chunk.responseHeaders.find("Content-Range").value_or(""));
        const bool startsRight = code == 206 && contentRange && contentRange->isSatisfied()
                              && contentRange->first == chunk.requestedStart;
        if (startsRight && contentRange->total == info.length)
        {
            chunk.acceptedReply = true;
            return true;
        }

        chunk.ending = ActiveChunk::Ending::restart;
        if (startsRight && contentRange->total != ContentRange::unknown)
        {
            writeLog("The file changed on the server (" + juce::String(contentRange->total) + " bytes instead of "
                     + juce::String(info.length) + "), starting again from byte 0");
            pendingRestart = Restart { contentRange->total, true, chunk.responseHeaders.getRangeValidator() };
        }
        else
        {
            writeLog(info.validator.isNotEmpty() && code == 200
                         ? "The file changed on the server or the server ignores byte ranges, fetching the whole file from byte 0"
                         : "The server did not send the byte range asked for, fetching the whole file from byte 0");
            pendingRestart = Restart { info.length, false, chunk.responseHeaders.getRangeValidator() };
        }
        return false;
    }

    if (chunk.requestedStart < 0 && chunk.http && code == 206)
    {
        writeLog("Unexpected partial reply to a request without a range (chunk=" + juce::String(chunk.index) + ")");
        return false;
    }

    if (chunk.requestedStart < 0)
    {
        // The whole file from byte 0: the reply's own length and version are the truth.
        info.validator = chunk.responseHeaders.getRangeValidator();
        curl_off_t length = -1;
        curl_easy_getinfo(handle, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
        if (length >= 0 && length != chunk.target)
        {
            writeLog("The server announces " + juce::String(static_cast<juce::int64>(length)) + " bytes instead of "
                     + juce::String(info.length));
            info.length = length;
            chunk.target = length;
        }
    }
    chunk.acceptedReply = true;
    return true;
}

bool Download::ftpFileChanged(ActiveChunk& chunk)
{
    // FTP has no Content-Range. Libcurl asks for the SIZE before every ranged RETR, and that
    // size tells whether the file is still the one the counts were made of.
    const auto size = chunk.responseHeaders.getFtpFileSize();
    if (!size || *size == info.length)
        return false;

    writeLog("The file changed on the server (" + juce::String(*size) + " bytes instead of "
             + juce::String(info.length) + "), starting again from byte 0");
    chunk.ending = ActiveChunk::Ending::restart;
    pendingRestart = Restart { *size, true, {} };
    return true;
}

size_t Download::dataCallback(char* data, size_t size, size_t count, void* userData)
{
    auto& chunk = *static_cast<ActiveChunk*>(userData);
    auto& download = *chunk.owner;
    const auto received = static_cast<juce::int64>(size * count);
    auto toWrite = received;

    {
        const juce::ScopedLock lock(download.infoLock);
        if (!chunk.replyChecked && !download.checkReply(chunk))
            return chunk.ending == ActiveChunk::Ending::none ? size * count : 0;
        if (chunk.ending != ActiveChunk::Ending::none)
            return 0;
        if (!chunk.acceptedReply)
            return size * count; // the body of an error reply is never written

        // Over the limit: libcurl keeps the block and hands it over again once the transfer
        // loop resumes the transfer, so nothing waits in here.
        if (getLimitDelay(chunk) > 0)
        {
            chunk.heldByLimit = true;
            return CURL_WRITEFUNC_PAUSE;
        }

        if (chunk.target >= 0 && chunk.bytesDone + received > chunk.target)
        {
            if (chunk.requestedStart >= 0)
            {
                // Never past the chunk's end: the rest belongs to the next chunk.
                toWrite = chunk.target - chunk.bytesDone;
                chunk.ending = ActiveChunk::Ending::reachedEnd;
            }
            else
            {
                download.writeLog("The server sends more than it announced; the size is unknown now");
                download.info.length = -1;
                chunk.target = -1;
            }
        }
        download.gotData = true;
    }

    if (toWrite > 0 && !download.file.writeAt(chunk.chunkStart + chunk.bytesDone, data, static_cast<size_t>(toWrite)))
    {
        chunk.ending = ActiveChunk::Ending::writeFailed;
        download.writeFailed = true;
        return 0;
    }
    chunk.bytesDone += toWrite;
    download.unsyncedBytes += toWrite;
    download.bytesSinceWriteBack += toWrite;

    const auto time = download.now();
    chunk.lastDataTime = time;
    download.rateMeter.addBytes(toWrite, time);

    for (auto* limit : chunk.getLimits())
        if (limit != nullptr)
            limit->addBytes(toWrite);

    return chunk.ending == ActiveChunk::Ending::reachedEnd ? 0 : size * count;
}

//==============================================================================
// Ended transfers

void Download::handleFinishedTransfers()
{
    std::optional<juce::int64> completedStreamLength;
    bool removedAny = false;

    int queued = 0;
    while (const auto* message = curl_multi_info_read(multi->get(), &queued))
    {
        if (message->msg != CURLMSG_DONE)
            continue;

        CURL* handle = message->easy_handle;
        const auto result = message->data.result;

        const juce::ScopedLock lock(infoLock);
        const auto found = std::find_if(activeChunks.begin(), activeChunks.end(),
                                        [handle](const auto& chunk) { return chunk->easy.get() == handle; });
        if (found == activeChunks.end())
        {
            curl_multi_remove_handle(multi->get(), handle);
            continue;
        }

        const bool complete = judgeFinishedTransfer(**found, result, completedStreamLength);
        // A whole-file stream that did not end complete starts again from byte 0.
        removeChunk(**found, (*found)->requestedStart >= 0 || complete);
        removedAny = true;
    }

    if (!removedAny)
        return;
    afterTransfersEnded();

    if (completedStreamLength && !writeFailed)
    {
        const juce::ScopedLock lock(infoLock);
        info.length = *completedStreamLength;
        if (*completedStreamLength == 0)
            info.chunks.clearQuick();
    }
}

bool Download::judgeFinishedTransfer(ActiveChunk& chunk, CURLcode result,
                                     std::optional<juce::int64>& completedStreamLength)
{
    const auto index = juce::String(chunk.index);
    if (chunk.ending == ActiveChunk::Ending::writeFailed || chunk.ending == ActiveChunk::Ending::restart)
        return false;
    if (chunk.ending == ActiveChunk::Ending::reachedEnd)
    {
        writeLog("Chunk finished (chunk=" + index + ")");
        return true;
    }

    CURL* handle = chunk.easy.get();
    long code = chunk.responseCode;
    if (!chunk.replyChecked)
    {
        curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &code);
        chunk.http = isHttpScheme(handle);
    }
    // FTP is judged by libcurl's result; a failure keeps the reply that refused, not the reply to
    // the QUIT that may have followed it.
    if (!chunk.http)
        code = result == CURLE_OK ? 0 : chunk.responseHeaders.getFtpRefusalCode();

    // Libcurl refuses a REST beyond the end of a file that shrank, before any data came.
    if (!chunk.http && chunk.requestedStart >= 0 && !chunk.replyChecked && ftpFileChanged(chunk))
        return false;

    if (chunk.requestedStart >= 0 && (result == CURLE_RANGE_ERROR || result == CURLE_FTP_COULDNT_USE_REST))
    {
        writeLog("The server refused the byte range, fetching the whole file from byte 0");
        pendingRestart = Restart { info.length, false, info.validator };
        return false;
    }

    // A transfer is done only when libcurl says it ended well (for HTTP also with a 2xx status
    // whose reply was usable); the byte counts then say whether the chunk is complete.
    // A verified range that arrived whole is complete, however the connection ended.
    if (chunk.requestedStart >= 0 && chunk.acceptedReply && chunk.bytesDone >= chunk.target)
    {
        writeLog("Chunk finished (chunk=" + index + ")");
        return true;
    }

    const bool replyRefused = chunk.replyChecked && !chunk.acceptedReply;
    const bool transferOk = result == CURLE_OK && (!chunk.http || is2xx(code)) && !replyRefused;
    if (transferOk)
    {
        if (chunk.target < 0 || chunk.bytesDone >= chunk.target)
        {
            // A stream of unknown length, and an empty file, end complete here: their length is
            // what arrived.
            if (chunk.target <= 0)
                completedStreamLength = chunk.bytesDone;
            writeLog("Chunk finished (chunk=" + index + ")");
            return true;
        }

        {
            writeLog("Chunk ended early (chunk=" + index + ", " + juce::String(chunk.bytesDone) + " of "
                     + juce::String(chunk.target) + " bytes)");
            // A range that moved on is simply asked for again from where it stopped; a reply
            // that brought nothing, or a whole-file stream, counts as a failure.
            if (chunk.requestedStart < 0 || chunk.bytesDone == chunk.bytesAtStart)
                recordFailure(code);
        }
        return false;
    }

    if (!gotData && (!chunk.http || !is2xx(code)))
    {
        writeLog(code > 0 ? "Download failed with (http code=" + juce::String(code) + ")" : juce::String("Download failed"));
        if (result != CURLE_OK)
            writeLog(juce::String("Transfer error: ") + curl_easy_strerror(result));
        info.setFailure(DownloadInfo::httpError, static_cast<int>(code),
                        TransferFailure::causeOf(TransferFailure::read(handle, result, chunk.throughProxy)));
        return false;
    }

    if (chunk.http && code > 0 && !is2xx(code))
        writeLog("Chunk failed with HTTP code " + juce::String(code) + " (chunk=" + index + ")");
    else
        writeLog("Chunk failed (chunk=" + index + ")");
    if (result != CURLE_OK)
        writeLog(juce::String("Transfer error: ") + curl_easy_strerror(result));
    recordFailure(code, TransferFailure::causeOf(TransferFailure::read(handle, result, chunk.throughProxy)));
    return false;
}

void Download::recordFailure(long code, int cause)
{
    lastFailureTime = now();

    const auto written = getBytesWrittenNow();
    if (written > bytesAtLastFailure)
    {
        failureStreak = 1;
        bytesAtLastFailure = written;
        return;
    }
    if (++failureStreak > timing.maxFailuresWithoutProgress)
    {
        writeLog("Download failed: " + juce::String(failureStreak) + " failures in a row without progress");
        const juce::ScopedLock lock(infoLock);
        info.setFailure(DownloadInfo::httpError, is2xx(code) ? 0 : static_cast<int>(code), cause);
    }
}

juce::int64 Download::getBytesWrittenNow()
{
    const juce::ScopedLock lock(infoLock);
    juce::int64 total = 0;
    std::map<int, juce::int64> counts;
    for (int index = 0; index < info.chunks.size(); ++index)
        counts[index] = info.chunks.getUnchecked(index);
    for (const auto& [index, bytes] : syncingCounts)
        counts[index] = bytes;
    for (const auto& [index, bytes] : unsyncedCounts)
        counts[index] = bytes;
    for (const auto& chunk : activeChunks)
        counts[chunk->index] = chunk->bytesDone;
    for (const auto& [index, bytes] : counts)
        total += bytes;
    return total;
}

void Download::removeChunk(ActiveChunk& chunk, bool keepBytes)
{
    const juce::ScopedLock lock(infoLock);
    curl_multi_remove_handle(multi->get(), chunk.easy.get());
    if (keepBytes)
    {
        unsyncedCounts[chunk.index] = chunk.bytesDone;
    }
    else
    {
        // A whole-file stream that did not end complete starts again from byte 0. A lower count
        // is safe at once, and no sync under way may raise it again.
        unsyncedCounts.erase(chunk.index);
        syncingCounts.erase(chunk.index);
        info.setChunkBytesDone(chunk.index, 0);
    }
    activeChunks.erase(std::remove_if(activeChunks.begin(), activeChunks.end(),
                                      [&chunk](const auto& active) { return active.get() == &chunk; }),
                       activeChunks.end());
}

void Download::stopStalledTransfers()
{
    const auto time = now();
    if (time - lastTimeoutCheck < timing.timeoutCheckMilliseconds)
        return;
    lastTimeoutCheck = time;
    const auto timeout = getSettings().getDataTimeoutMilliseconds();

    bool removedAny = false;
    {
        const juce::ScopedLock lock(infoLock);
        std::vector<ActiveChunk*> stalled;
        for (const auto& chunk : activeChunks)
            if (!chunk->heldByLimit && time - chunk->lastDataTime >= timeout)
                stalled.push_back(chunk.get());

        for (auto* chunk : stalled)
        {
            writeLog("Chunk " + juce::String(chunk->index) + " has timed out, stopping");
            removeChunk(*chunk, chunk->requestedStart >= 0);
            removedAny = true;
        }
    }
    if (removedAny)
        afterTransfersEnded();
}

void Download::restartFromZero()
{
    const auto restart = *pendingRestart;
    pendingRestart.reset();
    if (!clearForRestart(restart))
        return;

    // The zero counts are stored before the file loses its bytes, so no stored count ever
    // claims bytes that are gone; stored outside infoLock, so no status read waits for the disk.
    save();
    const juce::ScopedLock lock(infoLock);
    if (!file.truncate(0))
    {
        writeLog("Unable to write to " + info.destination + ": " + file.getLastError());
        writeFailed = true;
    }
}

bool Download::clearForRestart(const Restart& restart)
{
    const juce::ScopedLock lock(infoLock);
    for (const auto& chunk : activeChunks)
        curl_multi_remove_handle(multi->get(), chunk->easy.get());
    activeChunks.clear();
    dropUnsyncedCounts();

    if (++restartCount > timing.maxFailuresWithoutProgress)
    {
        writeLog("Download failed: the server keeps changing its reply");
        info.setFailure(DownloadInfo::httpError, 0);
        return false;
    }

    info.length = restart.length;
    info.validator = restart.validator;
    if (!restart.useRanges)
        info.canResume = false;
    info.chunkSize = DownloadSpec::getChunkSize(info.length, info.canResume);
    info.resetChunks();
    return true;
}

void Download::startSync()
{
    if (syncWorker->isBusy())
        return;
    {
        // The counts are taken before the sync starts: every byte they cover is written by then.
        const juce::ScopedLock lock(infoLock);
        for (const auto& [index, bytes] : unsyncedCounts)
            syncingCounts[index] = bytes;
        unsyncedCounts.clear();
        for (const auto& chunk : activeChunks)
            syncingCounts[chunk->index] = chunk->bytesDone;
    }
    unsyncedBytes = 0;
    bytesSinceWriteBack = 0;
    lastSyncTime = now();
    syncWorker->startSync();
}

void Download::publishSyncOutcome(std::optional<bool> outcome)
{
    if (!outcome)
        return;

    const juce::ScopedLock lock(infoLock);
    if (!*outcome)
    {
        writeLog("Unable to write to " + info.destination + ": " + file.getLastError());
        writeFailed = true;
        syncingCounts.clear();
        return;
    }
    for (const auto& [index, bytes] : syncingCounts)
        info.setChunkBytesDone(index, bytes);
    syncingCounts.clear();
}

void Download::collectSync()
{
    publishSyncOutcome(syncWorker->takeOutcome());
}

void Download::syncNow()
{
    publishSyncOutcome(syncWorker->waitForOutcome());
    if (writeFailed || (unsyncedBytes == 0 && unsyncedCounts.empty()))
        return;
    startSync();
    publishSyncOutcome(syncWorker->waitForOutcome());
}

void Download::afterTransfersEnded()
{
    bool anythingToReceive = false;
    {
        const juce::ScopedLock lock(infoLock);
        anythingToReceive = !activeChunks.empty() || getNextChunk() >= 0;
    }
    // With nothing left to receive, the thread may as well wait for the disk: the counts are then
    // complete before the loop asks whether the download is. While a chunk runs or another is
    // still to be fetched, a slow disk must not hold the transfer back.
    if (anythingToReceive)
        startSync();
    else
        syncNow();
}

void Download::dropUnsyncedCounts()
{
    const juce::ScopedLock lock(infoLock);
    unsyncedCounts.clear();
    syncingCounts.clear();
    unsyncedBytes = 0;
    bytesSinceWriteBack = 0;
}

void Download::wakeTransferLoop()
{
    const std::lock_guard<std::mutex> guard(wakeLock);
    if (wakeMulti != nullptr)
        curl_multi_wakeup(wakeMulti);
}

void Download::endTransfers()
{
    if (multi != nullptr)
    {
        const juce::ScopedLock lock(infoLock);
        std::vector<ActiveChunk*> running;
        for (const auto& chunk : activeChunks)
            running.push_back(chunk.get());
        for (auto* chunk : running)
        {
            writeLog("Stopping chunk by force (chunk=" + juce::String(chunk->index) + ")");
            removeChunk(*chunk, chunk->requestedStart >= 0 || chunk->target < 0);
        }
    }

    if (syncWorker != nullptr)
    {
        if (!writeFailed)
            syncNow();
        syncWorker.reset();
    }
    if (file.isOpen())
    {
        if (!file.close() && !writeFailed)
        {
            writeLog("Unable to write to " + getInfo().destination + ": " + file.getLastError());
            writeFailed = true;
        }
    }

    if (writeFailed)
    {
        if (file.getLastError().isNotEmpty())
            writeLog("Unable to write the destination file: " + file.getLastError());
        failWith(DownloadInfo::cantWriteToDestination);
    }
}
