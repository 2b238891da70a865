// The link probe: its rules for file names, ranges and chunk sizes, and how its result rebuilds a
// download's record.
#include "DownloadSpec.h"
#include "DownloadSpecJob.h"
#include "DownloadTestSupport.h"

TEST(DownloadSpecRules, FileNameFromContentDisposition)
{
    struct Case
    {
        const char* value;
        const char* name;
    };
    const Case cases[] = {
        { "attachment; filename=report.pdf", "report.pdf" },
        { "attachment; filename=\"a;b.zip\"", "a;b.zip" },
        { "attachment; filename=a.zip; size=3", "a.zip" },
        { "attachment; filename=\"dir/sub:name.zip\"", "dirsubname.zip" },
        { "attachment; filename='single.txt'", "single.txt" },
        { "attachment; filename*=UTF-8''a.zip", "UTF-8''a.zip" },
        { "attachment; filename=\"..\\\\..\\\\evil.sh\"", "....evil.sh" },
        { "attachment; filename=", "" },
        { "attachment", "" },
        { "inline; name=x", "" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(DownloadSpecJob::getFilenameFromContentDisposition(c.value), juce::String(c.name)) << c.value;

    // A huge value is cut before it is searched: a name beyond the cut is not seen.
    const auto padding = juce::String::repeatedString("x", DownloadSpecJob::maxContentDispositionLength);
    EXPECT_EQ(DownloadSpecJob::getFilenameFromContentDisposition("attachment; " + padding + "; filename=late.zip"), "");
    const auto hugeName = juce::String::repeatedString("n", 100000);
    EXPECT_EQ(DownloadSpecJob::getFilenameFromContentDisposition("attachment; filename=" + hugeName).length(),
              DownloadSpecJob::maxContentDispositionLength - juce::String("attachment; filename=").length());
    // The cut counts bytes: a name of characters three bytes wide is searched no deeper. A character
    // the cut goes through reads as U+FFFD.
    const auto wideName = juce::String::repeatedString(juce::String::charToString(0x4e2d), 100000);
    const auto wideResult = DownloadSpecJob::getFilenameFromContentDisposition("attachment; filename=" + wideName);
    EXPECT_LE(wideResult.getNumBytesAsUTF8(), static_cast<size_t>(DownloadSpecJob::maxContentDispositionLength));
    EXPECT_TRUE(wideResult.startsWith(wideName.substring(0, 100)));
}

TEST(DownloadSpecRules, ResumableFromResponseHeaders)
{
    struct Case
    {
        std::vector<const char*> lines;
        bool resumable;
    };
    const Case cases[] = {
        { { "Accept-Ranges: bytes" }, true },
        { { "accept-ranges: bytes" }, true },
        { { "Accept-Ranges: none" }, false },
        { { "Accept-Ranges: none", "Access-Control-Allow-Headers: Content-Type,Range" }, true },
        { { "Access-Control-Allow-Headers: Content-Type,Range" }, true },
        { { "access-control-allow-headers: Range" }, true },
        { { "Access-Control-Allow-Headers: Content-Type, Range" }, false },
        { { "Access-Control-Allow-Headers: range" }, false },
        { { "Content-Type: text/plain" }, false },
    };
    for (const auto& c : cases)
    {
        ResponseHeaders headers;
        headers.addLine("HTTP/1.1 200 OK");
        for (const auto* line : c.lines)
            headers.addLine(line);
        EXPECT_EQ(DownloadSpecJob::isResumable(headers), c.resumable) << c.lines.back();
    }
}

TEST(DownloadSpecRules, ChunkSize)
{
    constexpr juce::int64 mebibyte = 1048576;
    struct Case
    {
        juce::int64 length;
        bool resumable;
        juce::int64 chunkSize;
    };
    const Case cases[] = {
        { 1 * mebibyte, true, 8 * mebibyte },
        { 100 * mebibyte, true, 10 * mebibyte },
        { 105 * mebibyte, true, 11 * mebibyte }, // 10.5 rounds away from zero
        { 5120 * mebibyte, true, 256 * mebibyte },
        { 500000, true, 500000 },
        { -1, true, -1 },
        { 0, true, 0 },
        { 100 * mebibyte, false, 100 * mebibyte },
    };
    for (const auto& c : cases)
        EXPECT_EQ(DownloadSpec::getChunkSize(c.length, c.resumable), c.chunkSize) << c.length << " " << c.resumable;
}

using DownloadSpecTest = DownloadFixture;

TEST_F(DownloadSpecTest, ProbeReportsTheFinalResponseOfARedirect)
{
    TestHttpServer::File file;
    file.size = 5000;
    file.contentType = "application/pdf";
    file.headers = { { "content-disposition", "attachment; filename=\"report.pdf\"" } };
    server.serveFile("/file", file);
    server.serveRedirect("/moved", server.url("/file"), 301);

    DownloadSpecJob::Request request;
    request.url = server.url("/moved");
    DownloadSpecJob job(request, nullptr);
    const auto result = job.probe();

    EXPECT_TRUE(result.succeeded);
    EXPECT_EQ(result.responseCode, 200);
    EXPECT_EQ(result.url, juce::String(server.url("/moved"))) << "the followed redirect keeps the link";
    EXPECT_EQ(result.contentLength, 5000);
    EXPECT_EQ(result.contentType, "application/pdf");
    EXPECT_EQ(result.filename, "report.pdf");
    EXPECT_TRUE(result.resumable);
}

TEST_F(DownloadSpecTest, ResultRebuildsTheRecordButKeepsWhatTheUserSet)
{
    TestHttpServer::File file;
    file.size = 70000;
    file.headers = { { "Content-Disposition", "attachment; filename=\"../../../etc/evil.sh\"" } };
    server.serveFile("/get", file);

    auto record = probedRecord(server.url("/get"));
    record.referer = "https://example.org/";
    record.schedule = "1,1,1,1,1,1,1,1,0,2359";
    record.maxDownloadRate = 1000000;
    record.paused = true;
    record.queueId = 3;
    auto download = makeDownload(record);
    ASSERT_TRUE(runToEnd(*download));

    const auto info = download->getInfo();
    EXPECT_EQ(info.id, record.id);
    EXPECT_EQ(info.referer, record.referer);
    EXPECT_EQ(info.schedule, record.schedule);
    EXPECT_EQ(info.maxDownloadRate, record.maxDownloadRate);
    EXPECT_EQ(info.queueId, 3);
    EXPECT_TRUE(info.paused) << "the probe never undoes a pause";
    EXPECT_FALSE(info.needsInfo);
    EXPECT_EQ(info.length, 70000);
    EXPECT_TRUE(info.canResume);
    EXPECT_EQ(info.chunkSize, 70000);

    // The server's name is reduced to a plain name inside the download folder.
    EXPECT_EQ(juce::File(info.destination).getParentDirectory(), folder());
    EXPECT_EQ(juce::File(info.destination).getFileName(), "......etcevil.sh");
    EXPECT_TRUE(BytePattern::fileMatches(info.destination.toStdString(), 70000));
    EXPECT_FALSE(download->isFinished()) << "a paused download does not count as finished";
}

TEST_F(DownloadSpecTest, AnExistingFileIsNeverOverwritten)
{
    TestHttpServer::File file;
    file.size = 1000;
    server.serveFile("/name.bin", file);
    folder().getChildFile("name.bin").replaceWithText("the user's own file");

    auto download = makeDownload(probedRecord(server.url("/name.bin")));
    ASSERT_TRUE(runToEnd(*download));

    EXPECT_EQ(folder().getChildFile("name.bin").loadFileAsString(), "the user's own file");
    EXPECT_EQ(download->getInfo().destination, folder().getChildFile("name_1.bin").getFullPathName());
    EXPECT_TRUE(BytePattern::fileMatches(download->getInfo().destination.toStdString(), 1000));
}

TEST_F(DownloadSpecTest, TwoDownloadsNeverShareAFile)
{
    TestHttpServer::File file;
    file.size = 400000;
    file.bytesPerSecond = 2000000;
    server.serveFile("/same.bin", file);

    // Two links to the same name, probed at the same time: each gets a file of its own.
    auto first = makeDownload(probedRecord(server.url("/same.bin")));
    auto second = makeDownload(probedRecord(server.url("/same.bin")));
    first->startThread();
    second->startThread();
    ASSERT_TRUE(saver.waitForCompletions(2, runTimeout));
    first->waitForThreadToExit(5000);
    second->waitForThreadToExit(5000);

    const auto a = first->getInfo().destination;
    const auto b = second->getInfo().destination;
    EXPECT_NE(a, b);
    EXPECT_TRUE(first->isFinished());
    EXPECT_TRUE(second->isFinished());
    EXPECT_TRUE(BytePattern::fileMatches(a.toStdString(), 400000));
    EXPECT_TRUE(BytePattern::fileMatches(b.toStdString(), 400000));

    // Two records naming one destination: the second is refused and never writes to it.
    auto record = knownRecord(server.url("/same.bin"), 400000, 400000, "shared.bin");
    auto owner = makeDownload(record);
    DownloadInfo copy(record);
    copy.id = juce::Uuid().toString();
    auto intruder = makeDownload(copy);
    ASSERT_TRUE(runToEnd(*intruder));
    EXPECT_EQ(intruder->getInfo().error, DownloadInfo::cantWriteToDestination);
    EXPECT_FALSE(juce::File(record.destination).exists());

    ASSERT_TRUE(runToEnd(*owner));
    EXPECT_TRUE(owner->isFinished());
    EXPECT_TRUE(BytePattern::fileMatches(record.destination.toStdString(), 400000));

    // Resetting the refused one does not delete the other's file.
    intruder->reset();
    EXPECT_TRUE(BytePattern::fileMatches(record.destination.toStdString(), 400000));
    owner->reset();
    EXPECT_FALSE(juce::File(record.destination).exists());
    EXPECT_TRUE(owner->getInfo().needsInfo);
    EXPECT_EQ(owner->getInfo().getBytesDone(), 0);
}

// A server's header bytes need not be UTF-8: each header the probe reads may carry a stray byte
// (a lone continuation, an overlong form, a surrogate, a sequence cut short), which reaches the
// result as U+FFFD and never as bytes a text cannot hold.
TEST_F(DownloadSpecTest, HeaderBytesThatAreNotUtf8ReachTheResultReplaced)
{
    const juce::String replacement = juce::String::charToString(0xfffd);
    struct Case
    {
        const char* header;
        std::string value;
        std::function<juce::String(const DownloadSpecInfo&)> read;
        juce::String expected;
    };
    const auto type = [](const DownloadSpecInfo& r) { return r.contentType; };
    const auto name = [](const DownloadSpecInfo& r) { return r.filename; };
    const auto validator = [](const DownloadSpecInfo& r) { return r.validator; };
    const Case cases[] = {
        { "Content-Type", "text/\x80" "BBBB", type, "text/" + replacement + "BBBB" },
        { "Content-Disposition", "attachment; filename=\"a\xc1\x81" "b.bin\"", name,
          "a" + replacement + replacement + "b.bin" },
        { "ETag", "\"tag\xed\xa0\x80\"", validator, "\"tag" + replacement + replacement + replacement + "\"" },
        { "Last-Modified", "Sun, 13 Dec 2026 \xe2\x82", validator, "Sun, 13 Dec 2026 " + replacement + replacement },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.header);
        TestHttpServer::File file;
        file.size = 10;
        if (std::string(c.header) == "Content-Type")
            file.contentType = c.value;
        else
            file.headers = { { c.header, c.value } };
        const std::string path = std::string("/") + c.header;
        server.serveFile(path, file);

        DownloadSpecJob::Request request;
        request.url = server.url(path);
        const auto result = DownloadSpecJob(request, nullptr).probe();
        EXPECT_TRUE(result.succeeded);
        EXPECT_EQ(c.read(result), c.expected);
    }

    // The range advert is read token by token: a stray byte spoils only its own token.
    TestHttpServer::File file;
    file.size = 10;
    file.advertise = TestHttpServer::RangeAdvert::nothing;
    file.headers = { { "Access-Control-Allow-Headers", "X-\xff\xfe,Range" } };
    server.serveFile("/allow", file);
    DownloadSpecJob::Request request;
    request.url = server.url("/allow");
    EXPECT_TRUE(DownloadSpecJob(request, nullptr).probe().resumable);
}
