#include "DownloadInfo.h"

#include "FailureCause.h"
#include "UrlUserInfo.h"

#include <limits>

DownloadInfo::DownloadInfo(const juce::String& url, const juce::String& destinationPath, int queue)
    : id(juce::Uuid().toString()),
      source(url),
      original(url),
      destination(destinationPath),
      queueId(queue),
      length(-1),
      needsInfo(true),
      maxDownloadRate(-1)
{
    chunks.add(0);
}

void DownloadInfo::takeLoginOutOfLinks()
{
    auto login = UrlUserInfo::getLogin(source);
    if (!login)
        login = UrlUserInfo::getLogin(original);
    if (login && username.isEmpty() && password.isEmpty())
    {
        username = login->username;
        password = login->password;
    }
    source = UrlUserInfo::remove(source);
    original = UrlUserInfo::remove(original);
}

void DownloadInfo::copyFromSource(const DownloadInfo& other)
{
    if (this == &other)
        return;

    id = other.id;
    source = other.source;
    original = other.original;
    destination = other.destination;
    referer = other.referer;
    username = other.username;
    password = other.password;
    headers.copyFromSource(other.headers);
    queueId = other.queueId;
    downloadOrder = other.downloadOrder;
    length = other.length;
    chunkSize = other.chunkSize;
    chunks = other.chunks;
    paused = other.paused;
    canResume = other.canResume;
    needsInfo = other.needsInfo;
    error = other.error;
    httpErrorCode = other.httpErrorCode;
    failureCause = other.failureCause;
    maxDownloadRate = other.maxDownloadRate;
    schedule = other.schedule;
    validator = other.validator;
    suggestedName = other.suggestedName;
    moveTarget = other.moveTarget;
}

bool DownloadInfo::hasSameValuesAs(const DownloadInfo& other) const
{
    // Numbers first: a record that changed mostly changed its progress.
    return chunks == other.chunks && length == other.length && chunkSize == other.chunkSize
           && paused == other.paused && canResume == other.canResume && needsInfo == other.needsInfo
           && error == other.error && httpErrorCode == other.httpErrorCode && failureCause == other.failureCause
           && maxDownloadRate == other.maxDownloadRate && queueId == other.queueId
           && downloadOrder == other.downloadOrder && id == other.id && source == other.source
           && original == other.original && destination == other.destination && referer == other.referer
           && username == other.username && password == other.password && schedule == other.schedule
           && validator == other.validator && suggestedName == other.suggestedName
           && moveTarget == other.moveTarget && headers == other.headers;
}

void DownloadInfo::setFailure(int newError, int newHttpErrorCode, int cause) noexcept
{
    error = newError;
    httpErrorCode = newHttpErrorCode;
    failureCause = cause;
}

bool DownloadInfo::needsSiteLogin() const noexcept
{
    return error == httpError && httpErrorCode == 401 && failureCause == FailureCause::none;
}

void DownloadInfo::resetChunks()
{
    chunks.clearQuick();

    // A record read back from a damaged row may hold a chunk size that cannot cut the file
    // (0 or below): the file is then fetched as one chunk.
    if (!usesByteRanges())
    {
        chunks.add(0);
        return;
    }

    if (length / chunkSize >= maxChunkCount)
    {
        const auto widened = length / maxChunkCount + 1;
        juce::Logger::writeToLog("Chunk size " + juce::String(chunkSize) + " too small for "
                                 + juce::String(length) + " bytes, using " + juce::String(widened));
        chunkSize = widened;
    }

    chunks.insertMultiple(0, 0, getChunkCount());
}

bool DownloadInfo::usesByteRanges() const noexcept
{
    return canResume && length >= 0 && chunkSize > 0;
}

int DownloadInfo::getChunkCount() const noexcept
{
    if (!usesByteRanges())
        return 1;

    const auto count = length / chunkSize + (length % chunkSize != 0 ? 1 : 0);
    return int(juce::jmin(count, juce::int64(std::numeric_limits<int>::max())));
}

juce::int64 DownloadInfo::getChunkStart(int index) const noexcept
{
    if (!usesByteRanges() || index <= 0)
        return 0;
    // Past the last chunk lies the end of the file; the product could overflow there.
    return index < getChunkCount() ? juce::int64(index) * chunkSize : length;
}

juce::int64 DownloadInfo::getChunkEnd(int index) const noexcept
{
    if (length < 0)
        return -1;
    if (!usesByteRanges())
        return length - 1;
    const auto start = getChunkStart(index);
    return start + juce::jmin(chunkSize, length - start) - 1;
}

juce::int64 DownloadInfo::getChunkTarget(int index) const noexcept
{
    if (length < 0)
        return -1;
    return getChunkEnd(index) - getChunkStart(index) + 1;
}

juce::int64 DownloadInfo::getChunkBytesDone(int index) const noexcept
{
    return juce::isPositiveAndBelow(index, chunks.size()) ? chunks.getUnchecked(index) : 0;
}

void DownloadInfo::setChunkBytesDone(int index, juce::int64 bytes)
{
    if (!juce::isPositiveAndBelow(index, maxChunkCount))
        return;
    if (index >= chunks.size())
        chunks.resize(index + 1);
    chunks.set(index, bytes);
}

bool DownloadInfo::isChunkIncomplete(int index) const noexcept
{
    const auto done = getChunkBytesDone(index);
    if (!usesByteRanges())
        return done <= 0;

    const bool isLast = index == getChunkCount() - 1;
    // A chunk before the last must end exactly at its boundary; the last one at the file's end.
    return isLast ? done < getChunkTarget(index) : done != chunkSize;
}

int DownloadInfo::findNextChunk(const juce::Array<int>& runningChunks) const
{
    const int count = getChunkCount();
    for (int index = 0; index < count; ++index)
        if (!runningChunks.contains(index) && isChunkIncomplete(index))
            return index;
    return -1;
}

juce::String DownloadInfo::getRangeText(int index) const
{
    if (!usesByteRanges())
        return {};
    return juce::String(getChunkStart(index) + getChunkBytesDone(index)) + "-"
           + juce::String(getChunkEnd(index));
}

juce::int64 DownloadInfo::getBytesDone() const noexcept
{
    juce::int64 sum = 0;
    for (const auto bytes : chunks)
        sum += bytes;
    return sum;
}

bool DownloadInfo::hasAllBytes() const noexcept
{
    if (usesByteRanges())
        return findNextChunk({}) < 0;

    const auto done = getBytesDone();
    return length < 1 ? done > 0 : done >= length;
}
