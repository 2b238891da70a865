#include "ScreenshotSeed.h"

#include "Db.h"
#include "DownloadInfo.h"
#include "QueueInfo.h"

#include <stdexcept>
#include <vector>

namespace
{
QueueInfo queue(const juce::String& name, bool paused, int maxDownloadRate, const juce::String& schedule)
{
    QueueInfo info;
    info.name = name;
    info.paused = paused;
    info.maxDownloadRate = maxDownloadRate;
    info.schedule = schedule;
    return info;
}

DownloadInfo download(const juce::String& url, const juce::File& destination, int queueId, juce::int64 length,
                      juce::int64 bytesDone)
{
    DownloadInfo info(url, destination.getFullPathName(), queueId);
    info.needsInfo = false;
    info.length = length;
    info.canResume = true;
    info.chunkSize = length;
    info.chunks.clearQuick();
    info.chunks.add(bytesDone);
    return info;
}

// A download whose server answered with an HTTP error status before sending anything.
DownloadInfo refusedDownload(const juce::String& url, const juce::File& destination, int httpStatus)
{
    auto info = download(url, destination, 1, -1, 0);
    info.canResume = false;
    info.chunkSize = 0;
    info.error = DownloadInfo::httpError;
    info.httpErrorCode = httpStatus;
    return info;
}

void writeBytes(const juce::File& file, juce::int64 count)
{
    juce::MemoryBlock bytes((size_t) count, true);
    if (! file.replaceWithData(bytes.getData(), bytes.getSize()))
        throw std::runtime_error("cannot write " + file.getFullPathName().toStdString());
}
}

ScreenshotSeed::Result ScreenshotSeed::seed()
{
    Db::init();
    if (! Db::getInstance()->setEncryptionKey())
        throw std::runtime_error("the key store of the seeded home cannot be used");

    auto* db = Db::getInstance();
    Result result;

    QueueInfo mainQueue = queue("<main>", false, -1, {});
    mainQueue.id = 1;
    db->insertQueueWithId(mainQueue);
    result.nightlyQueueId = db->insertQueue(queue("Nightly", true, -1, "1,1,1,1,1,1,1,1,100,600"));
    result.slowLaneQueueId = db->insertQueue(queue("Slow lane", false, 100 * 1024, {}));

    result.downloadFolder = juce::File::getSpecialLocation(juce::File::userHomeDirectory).getChildFile("Downloads");
    result.downloadFolder.createDirectory();

    auto finished = download("https://files.example.invalid/releases/olvex-handbook.pdf",
                             result.downloadFolder.getChildFile("olvex-handbook.pdf"), 1, 48000, 48000);
    writeBytes(finished.destination, 48000);

    auto paused = download("https://mirror.example.invalid/images/debian-netinst.iso",
                           result.downloadFolder.getChildFile("debian-netinst.iso"), result.slowLaneQueueId, 400000,
                           150000);
    paused.paused = true;
    writeBytes(paused.destination, 150000);

    auto failed = refusedDownload("https://cdn.example.invalid/missing/archive.zip",
                                  result.downloadFolder.getChildFile("archive.zip"), 404);

    auto waiting = download("https://videos.example.invalid/talks/keynote.mp4",
                            result.downloadFolder.getChildFile("keynote.mp4"), result.nightlyQueueId, 900000, 0);

    // Refused for want of a login: what the login prompt is opened for.
    auto refused = refusedDownload("https://private.example.invalid/reports/q3-summary.pdf",
                                   result.downloadFolder.getChildFile("q3-summary.pdf"), 401);

    // Stopped by a certificate no one vouches for: the failure says why in words.
    auto untrusted = refusedDownload("https://self-signed.example.invalid/tools/setup-tools.tar.xz",
                                     result.downloadFolder.getChildFile("setup-tools.tar.xz"), 0);
    untrusted.failureCause = FailureCause::certificateUntrusted;

    std::vector<DownloadInfo> downloads;
    for (auto* info : { &finished, &paused, &failed, &waiting, &refused, &untrusted })
    {
        info->downloadOrder = (int) downloads.size();
        result.downloadIds.add(info->id);
        downloads.push_back(*info);
    }
    db->setDownloads(downloads);
    db->setSetting("download_order", result.downloadIds.joinIntoString(","));

    // A saved login for this machine's own web server, which the add-download dialog fills in.
    db->setLogin("127.0.0.1", "olvex-demo", "demo-password");
    return result;
}
