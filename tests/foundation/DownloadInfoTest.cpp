#include <gtest/gtest.h>

#include "DownloadInfo.h"
#include "DownloadRequest.h"
#include "DownloadStatus.h"

#include <functional>
#include <utility>

namespace
{
constexpr juce::int64 mebibyte = 1024 * 1024;

DownloadInfo makeFilledRecord()
{
    DownloadInfo info("https://example.org/a.zip", "/tmp/a.zip", 4);
    info.source = "https://cdn.example.org/a.zip";
    info.referer = "https://example.org/";
    info.username = "alice";
    info.password = "secret";
    info.headers.set("Cookie", "k=v");
    info.headers.set("Accept", "*/*");
    info.downloadOrder = 7;
    info.length = 10 * mebibyte;
    info.chunkSize = 8 * mebibyte;
    info.chunks = { 8 * mebibyte, 1000 };
    info.paused = true;
    info.canResume = true;
    info.needsInfo = false;
    info.error = DownloadInfo::httpError;
    info.httpErrorCode = 503;
    info.maxDownloadRate = 131072;
    info.schedule = "1,1,1,1,1,1,1,1,900,1700";
    info.validator = "\"v1\"";
    info.suggestedName = "given.bin";
    info.failureCause = 3;
    return info;
}

void expectSameRecord(const DownloadInfo& a, const DownloadInfo& b)
{
    EXPECT_EQ(a.id, b.id);
    EXPECT_EQ(a.source, b.source);
    EXPECT_EQ(a.original, b.original);
    EXPECT_EQ(a.destination, b.destination);
    EXPECT_EQ(a.referer, b.referer);
    EXPECT_EQ(a.username, b.username);
    EXPECT_EQ(a.password, b.password);
    EXPECT_TRUE(a.headers == b.headers);
    EXPECT_EQ(a.queueId, b.queueId);
    EXPECT_EQ(a.downloadOrder, b.downloadOrder);
    EXPECT_EQ(a.length, b.length);
    EXPECT_EQ(a.chunkSize, b.chunkSize);
    EXPECT_EQ(a.chunks, b.chunks);
    EXPECT_EQ(a.paused, b.paused);
    EXPECT_EQ(a.canResume, b.canResume);
    EXPECT_EQ(a.needsInfo, b.needsInfo);
    EXPECT_EQ(a.error, b.error);
    EXPECT_EQ(a.httpErrorCode, b.httpErrorCode);
    EXPECT_EQ(a.maxDownloadRate, b.maxDownloadRate);
    EXPECT_EQ(a.schedule, b.schedule);
    EXPECT_EQ(a.validator, b.validator);
    EXPECT_EQ(a.suggestedName, b.suggestedName);
    EXPECT_EQ(a.failureCause, b.failureCause);
}

DownloadInfo makeRangedRecord(juce::int64 length, juce::int64 chunkSize)
{
    DownloadInfo info;
    info.canResume = true;
    info.length = length;
    info.chunkSize = chunkSize;
    info.resetChunks();
    return info;
}
} // namespace

TEST(DownloadInfo, NewRecordFromUrl)
{
    const DownloadInfo info("https://example.org/file.iso", "/home/u/Downloads/file.iso", 3);
    const DownloadInfo other("https://example.org/file.iso", "/home/u/Downloads/file.iso", 3);

    EXPECT_EQ(info.id.length(), 32);
    EXPECT_TRUE(info.id.containsOnly("0123456789abcdef"));
    EXPECT_NE(info.id, other.id);
    EXPECT_EQ(info.source, "https://example.org/file.iso");
    EXPECT_EQ(info.original, info.source);
    EXPECT_EQ(info.destination, "/home/u/Downloads/file.iso");
    EXPECT_EQ(info.queueId, 3);
    EXPECT_EQ(info.length, -1);
    EXPECT_EQ(info.chunkSize, 0);
    EXPECT_EQ(info.chunks, juce::Array<juce::int64>({ 0 }));
    EXPECT_TRUE(info.needsInfo);
    EXPECT_EQ(info.maxDownloadRate, -1);
    EXPECT_FALSE(info.paused || info.canResume);
    EXPECT_EQ(info.error, DownloadInfo::noError);
    EXPECT_EQ(info.downloadOrder + info.httpErrorCode, 0);
    EXPECT_TRUE(info.referer.isEmpty() && info.username.isEmpty() && info.password.isEmpty()
                && info.schedule.isEmpty());
    EXPECT_EQ(info.headers.size(), 0);
}

TEST(DownloadInfo, DefaultRecordIsEmpty)
{
    const DownloadInfo info;
    EXPECT_TRUE(info.id.isEmpty() && info.source.isEmpty() && info.destination.isEmpty());
    EXPECT_TRUE(info.chunks.isEmpty());
    EXPECT_EQ(info.length, 0);
    EXPECT_EQ(info.maxDownloadRate, 0);
    EXPECT_FALSE(info.needsInfo);

    const DownloadStatus status;
    EXPECT_EQ(status.status, DownloadStatus::paused);
    EXPECT_EQ(status.downloadRate, 0);
    EXPECT_TRUE(status.info.id.isEmpty());
}

TEST(DownloadInfo, CopyEqualsSourceInEveryField)
{
    const auto original = makeFilledRecord();
    const DownloadInfo copy(original);
    expectSameRecord(copy, original);

    DownloadStatus status;
    status.info.copyFromSource(original);
    const DownloadStatus statusCopy(status);
    expectSameRecord(statusCopy.info, original);
}

TEST(DownloadInfo, MovedRecordEqualsSourceAndLeavesAnEmptyUsableOne)
{
    auto source = makeFilledRecord();
    const DownloadInfo expected(source);
    const DownloadInfo moved(std::move(source));
    expectSameRecord(moved, expected);

    EXPECT_TRUE(source.id.isEmpty() && source.destination.isEmpty() && source.chunks.isEmpty()); // NOLINT(bugprone-use-after-move)
    EXPECT_EQ(source.headers.size(), 0);
    source.headers.set("Referer", "https://example.org/");
    EXPECT_EQ(source.headers["Referer"], "https://example.org/");
}

// A save skips a row whose record compares the same, so a field the comparison missed would
// never be stored again.
TEST(DownloadInfo, SameValuesNoticeAChangeInEveryField)
{
    const auto original = makeFilledRecord();
    EXPECT_TRUE(original.hasSameValuesAs(DownloadInfo(original)));

    auto reordered = makeFilledRecord();
    reordered.id = original.id;
    reordered.headers.clear();
    reordered.headers.set("Accept", "*/*");
    reordered.headers.set("Cookie", "k=v");
    EXPECT_TRUE(original.hasSameValuesAs(reordered)) << "header maps compare by their entries";

    const std::pair<const char*, std::function<void(DownloadInfo&)>> changes[] = {
        { "id", [](DownloadInfo& i) { i.id = "0123456789abcdef0123456789abcdef"; } },
        { "source", [](DownloadInfo& i) { i.source << "?x"; } },
        { "original", [](DownloadInfo& i) { i.original << "?x"; } },
        { "destination", [](DownloadInfo& i) { i.destination << ".part"; } },
        { "referer", [](DownloadInfo& i) { i.referer = {}; } },
        { "username", [](DownloadInfo& i) { i.username = "bob"; } },
        { "password", [](DownloadInfo& i) { i.password = "Secret"; } },
        { "header value", [](DownloadInfo& i) { i.headers.set("Cookie", "k=w"); } },
        { "header added", [](DownloadInfo& i) { i.headers.set("X-More", ""); } },
        { "header removed", [](DownloadInfo& i) { i.headers.remove("Accept"); } },
        { "queueId", [](DownloadInfo& i) { i.queueId = 1; } },
        { "downloadOrder", [](DownloadInfo& i) { i.downloadOrder = 8; } },
        { "length", [](DownloadInfo& i) { i.length = -1; } },
        { "chunkSize", [](DownloadInfo& i) { i.chunkSize = 1; } },
        { "chunk count", [](DownloadInfo& i) { i.chunks.set(1, 1001); } },
        { "chunk table length", [](DownloadInfo& i) { i.chunks.add(0); } },
        { "paused", [](DownloadInfo& i) { i.paused = false; } },
        { "canResume", [](DownloadInfo& i) { i.canResume = false; } },
        { "needsInfo", [](DownloadInfo& i) { i.needsInfo = true; } },
        { "error", [](DownloadInfo& i) { i.error = DownloadInfo::noError; } },
        { "httpErrorCode", [](DownloadInfo& i) { i.httpErrorCode = 404; } },
        { "maxDownloadRate", [](DownloadInfo& i) { i.maxDownloadRate = -1; } },
        { "schedule", [](DownloadInfo& i) { i.schedule = {}; } },
        { "validator", [](DownloadInfo& i) { i.validator = "\"v2\""; } },
        { "suggestedName", [](DownloadInfo& i) { i.suggestedName = {}; } },
        { "failureCause", [](DownloadInfo& i) { i.failureCause = 0; } },
    };
    for (const auto& [field, change] : changes)
    {
        DownloadInfo changed(original);
        change(changed);
        EXPECT_FALSE(original.hasSameValuesAs(changed)) << field;
        EXPECT_FALSE(changed.hasSameValuesAs(original)) << field;
    }
}

TEST(DownloadInfo, LoginInTheLinksMovesIntoTheRecordsLogin)
{
    struct Case
    {
        const char* source;
        const char* original; // null: the same as source
        const char* givenUser;
        const char* givenPassword;
        const char* expectedSource;
        const char* expectedOriginal;
        const char* username;
        const char* password;
    };
    const Case cases[] = {
        { "http://alice:S3cret@host/f", nullptr, "", "", "http://host/f", "http://host/f", "alice", "S3cret" },
        // Decoded as libcurl decodes it: "%XX" only, "+" stays; the host keeps its port and the
        // path and query their "@".
        { "https://al%40ice:p%3Aw%2fd+x@host:8080/f@g?q=a@b", nullptr, "", "", "https://host:8080/f@g?q=a@b",
          "https://host:8080/f@g?q=a@b", "al@ice", "p:w/d+x" },
        { "ftp://carol@host/f", nullptr, "", "", "ftp://host/f", "ftp://host/f", "carol", "" },
        { "http://a:b:c@host", nullptr, "", "", "http://host", "http://host", "a", "b:c" },
        { "http://p%C3%A4ul:%zz%4@host/", nullptr, "", "", "http://host/", "http://host/", "p\xc3\xa4ul", "%zz%4" },
        { "http://u:%FF@host/", nullptr, "", "", "http://host/", "http://host/", "u", "%FF" },
        // A login given beside the link wins; the link's is dropped all the same.
        { "http://alice:S3cret@host/f", nullptr, "bob", "G1ven", "http://host/f", "http://host/f", "bob", "G1ven" },
        // Only the link the download was first handed carries one.
        { "http://cdn/f", "http://alice:S3cret@host/f", "", "", "http://cdn/f", "http://host/f", "alice", "S3cret" },
        { "http://host/path/@user?mail=a@b", nullptr, "", "", "http://host/path/@user?mail=a@b",
          "http://host/path/@user?mail=a@b", "", "" },
        // Only a link that marks its authority has a login to give.
        { "//alice:S3cret@host/f", nullptr, "", "", "//host/f", "//host/f", "alice", "S3cret" },
        { "mailto:someone@example.org", nullptr, "", "", "mailto:someone@example.org", "mailto:someone@example.org",
          "", "" },
        { "user:pw@host/f", nullptr, "", "", "user:pw@host/f", "user:pw@host/f", "", "" },
    };
    for (const auto& c : cases)
    {
        DownloadInfo info(juce::String::fromUTF8(c.source), "/tmp/f", 1);
        if (c.original != nullptr)
            info.original = c.original;
        info.username = c.givenUser;
        info.password = c.givenPassword;
        info.takeLoginOutOfLinks();
        EXPECT_EQ(info.source, c.expectedSource) << c.source;
        EXPECT_EQ(info.original, c.expectedOriginal) << c.source;
        EXPECT_EQ(info.username, juce::String::fromUTF8(c.username)) << c.source;
        EXPECT_EQ(info.password, juce::String::fromUTF8(c.password)) << c.source;
    }
}

TEST(DownloadInfo, CopyFromSourceMergesHeadersAndReplacesChunks)
{
    auto target = makeFilledRecord();
    target.headers.clear();
    target.headers.set("A", "2");
    target.headers.set("B", "3");
    target.chunks = { 1, 2, 3, 4, 5 };

    DownloadInfo source("https://other.example/", "/tmp/other", 1);
    source.headers.set("A", "1");
    target.copyFromSource(source);

    EXPECT_EQ(target.id, source.id);
    EXPECT_EQ(target.source, "https://other.example/");
    EXPECT_EQ(target.referer, "");
    EXPECT_EQ(target.chunks, juce::Array<juce::int64>({ 0 }));
    EXPECT_EQ(target.headers.size(), 2);
    EXPECT_EQ(target.headers["A"], "1");
    EXPECT_EQ(target.headers["B"], "3");
}

TEST(DownloadInfo, CopyFromSourceOntoItselfChangesNothing)
{
    auto info = makeFilledRecord();
    const DownloadInfo before(info);
    info.copyFromSource(info);
    expectSameRecord(info, before);
}

TEST(DownloadInfo, ResetChunksCutsTheFile)
{
    struct Case { juce::int64 length, chunkSize; bool canResume; int expectedChunks; };
    const Case cases[] = {
        { -1, 8 * mebibyte, true, 1 },
        { 10 * mebibyte, 8 * mebibyte, false, 1 },
        { 10 * mebibyte, 8 * mebibyte, true, 2 },
        { 16 * mebibyte, 8 * mebibyte, true, 2 },
        { 16 * mebibyte + 1, 8 * mebibyte, true, 3 },
        { 1, 8 * mebibyte, true, 1 },
        { 0, 8 * mebibyte, true, 0 },
        // A chunk size of 0 or below (a damaged row) falls back to one chunk.
        { 10 * mebibyte, 0, true, 1 },
        { 10 * mebibyte, -4, true, 1 },
    };
    for (const auto& c : cases)
    {
        DownloadInfo info;
        info.length = c.length;
        info.chunkSize = c.chunkSize;
        info.canResume = c.canResume;
        info.chunks = { 5, 6, 7, 8 };
        info.resetChunks();
        EXPECT_EQ(info.chunks.size(), c.expectedChunks) << c.length << " / " << c.chunkSize;
        EXPECT_EQ(info.getChunkCount(), c.expectedChunks) << c.length << " / " << c.chunkSize;
        EXPECT_EQ(info.getBytesDone(), 0);
    }
}

TEST(DownloadInfo, ResetChunksWidensChunksThatWouldMakeAHugeTable)
{
    auto info = makeRangedRecord(juce::int64(1) << 40, 1);
    EXPECT_LE(info.chunks.size(), DownloadInfo::maxChunkCount);
    EXPECT_EQ(info.chunks.size(), info.getChunkCount());
    EXPECT_GE(info.chunkSize * info.chunks.size(), info.length);
    EXPECT_EQ(info.getChunkEnd(info.getChunkCount() - 1), info.length - 1);
}

TEST(DownloadInfo, RangesOfTwoChunks)
{
    auto info = makeRangedRecord(10 * mebibyte, 8 * mebibyte);
    EXPECT_EQ(info.getRangeText(0), "0-8388607");
    EXPECT_EQ(info.getRangeText(1), "8388608-10485759");
    EXPECT_EQ(info.getChunkTarget(1), 2 * mebibyte);

    info.setChunkBytesDone(1, 1000);
    EXPECT_EQ(info.getRangeText(1), "8389608-10485759");

    DownloadInfo whole("https://example.org/", "/tmp/x", 1);
    whole.length = 10 * mebibyte;
    EXPECT_EQ(whole.getRangeText(0), "");
    EXPECT_EQ(whole.getChunkStart(0), 0);
}

TEST(DownloadInfo, ChunkCompletionAndNextChunk)
{
    auto info = makeRangedRecord(10 * mebibyte, 8 * mebibyte);
    EXPECT_EQ(info.findNextChunk({}), 0);
    EXPECT_EQ(info.findNextChunk({ 0 }), 1);
    EXPECT_EQ(info.findNextChunk({ 0, 1 }), -1);

    info.setChunkBytesDone(0, 8 * mebibyte);
    info.setChunkBytesDone(1, 2 * mebibyte - 1);
    EXPECT_FALSE(info.isChunkIncomplete(0));
    EXPECT_TRUE(info.isChunkIncomplete(1));
    EXPECT_EQ(info.findNextChunk({}), 1);
    EXPECT_FALSE(info.hasAllBytes());

    info.setChunkBytesDone(1, 2 * mebibyte);
    EXPECT_EQ(info.findNextChunk({}), -1);
    EXPECT_TRUE(info.hasAllBytes());
    EXPECT_EQ(info.getBytesDone(), 10 * mebibyte);
}

TEST(DownloadInfo, ShortTableFromADamagedRowIsNotComplete)
{
    auto info = makeRangedRecord(10 * mebibyte, 8 * mebibyte);
    info.chunks = { 8 * mebibyte };
    EXPECT_FALSE(info.hasAllBytes());
    EXPECT_EQ(info.findNextChunk({}), 1);
    EXPECT_EQ(info.getChunkBytesDone(1), 0);

    info.setChunkBytesDone(1, 5);
    EXPECT_EQ(info.chunks.size(), 2);
    EXPECT_EQ(info.getChunkBytesDone(1), 5);

    info.setChunkBytesDone(-1, 5);
    info.setChunkBytesDone(DownloadInfo::maxChunkCount, 5);
    EXPECT_EQ(info.chunks.size(), 2);
}

TEST(DownloadInfo, SingleTransferCompletion)
{
    struct Case { juce::int64 length, done; bool complete; };
    const Case cases[] = {
        { 100, 99, false }, { 100, 100, true }, { -1, 0, false }, { -1, 1, true }, { 0, 0, false },
    };
    for (const auto& c : cases)
    {
        DownloadInfo info("https://example.org/", "/tmp/x", 1);
        info.length = c.length;
        info.resetChunks();
        info.setChunkBytesDone(0, c.done);
        EXPECT_EQ(info.hasAllBytes(), c.complete) << c.length << " / " << c.done;
        EXPECT_EQ(info.findNextChunk({}), c.done > 0 ? -1 : 0);
    }

    // The zero chunk size fallback is judged by length, not by a range it cannot have.
    auto fallback = makeRangedRecord(1000, 0);
    fallback.setChunkBytesDone(0, 999);
    EXPECT_FALSE(fallback.hasAllBytes());
    fallback.setChunkBytesDone(0, 1000);
    EXPECT_TRUE(fallback.hasAllBytes());
}

TEST(DownloadStatus, StatusKeys)
{
    EXPECT_EQ(DownloadStatus::getStatusKey(DownloadStatus::paused), "Status_Paused");
    EXPECT_EQ(DownloadStatus::getStatusKey(DownloadStatus::queuePaused), "Status_QueueIsPaused");
    EXPECT_EQ(DownloadStatus::getStatusKey(DownloadStatus::queueScheduled), "Status_QueueScheduled");
    EXPECT_EQ(DownloadStatus::getStatusKey(8), "");
}

TEST(DownloadRequest, LinkCopiesAndDefaults)
{
    const DownloadRequest request;
    EXPECT_EQ(request.command, "add");
    EXPECT_TRUE(request.links.isEmpty());

    DownloadRequest::Link link;
    EXPECT_TRUE(link.url.isEmpty() && link.filename.isEmpty() && link.referer.isEmpty());
    link.url = "https://example.org/f";
    link.referer = "https://example.org/";
    link.headers.set("Cookie", "a=1");

    const DownloadRequest::Link copy(link);
    EXPECT_EQ(copy.url, link.url);
    EXPECT_EQ(copy.referer, link.referer);
    EXPECT_TRUE(copy.headers == link.headers);

    DownloadRequest::Link assigned;
    assigned.headers.set("Stale", "x");
    assigned = link;
    EXPECT_TRUE(assigned.headers == link.headers);
}
