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
        // The extended form: decoded in its charset, and preferred to the plain one.
        { "attachment; filename*=UTF-8''a.zip", "a.zip" },
        { "attachment; filename*=UTF-8''na%C3%AFve%20r%C3%A9sum%C3%A9.pdf", "na\xc3\xafve r\xc3\xa9sum\xc3\xa9.pdf" },
        { "attachment; FILENAME*=utf-8'en'%E2%82%AC.txt", "\xe2\x82\xac.txt" },
        { "attachment; filename*=ISO-8859-1''caf%E9.txt", "caf\xc3\xa9.txt" },
        { "attachment; filename=\"fallback.pdf\"; filename*=UTF-8''real%20name.pdf", "real name.pdf" },
        { "attachment; filename*=UTF-8''real.pdf; filename=fallback.pdf", "real.pdf" },
        { "attachment;filename*=\"UTF-8''quoted.pdf\"", "quoted.pdf" },
        // Undecodable: the plain name, when there is one, names the file.
        { "attachment; filename*=UTF-8''bad%2.pdf; filename=plain.pdf", "plain.pdf" },
        { "attachment; filename*=UTF-8''bad%zz.pdf", "" },
        { "attachment; filename*=UTF-8''%C3.pdf; filename=plain.pdf", "plain.pdf" },
        { "attachment; filename*=UTF-8''evil.exe%00.txt; filename=plain.txt", "plain.txt" },
        { "attachment; filename*=KOI8-R''%F0.txt; filename=plain.txt", "plain.txt" },
        { "attachment; filename*=no-quotes.pdf; filename=plain.pdf", "plain.pdf" },
        { "attachment; filename*=UTF-8''raw \xc3\xa9.pdf; filename=plain.pdf", "plain.pdf" },
        // Path parts go the way of every other name: the separators are dropped.
        { "attachment; filename*=UTF-8''..%2F..%2Fetc%2Fpasswd", "....etcpasswd" },
        { "attachment; filename*=UTF-8''a%5Cb%3A.txt", "ab.txt" },
        { "attachment; filename=\"..\\\\..\\\\evil.sh\"", "....evil.sh" },
        { "attachment; filename=", "" },
        { "attachment", "" },
        { "inline; name=x", "" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(DownloadSpecJob::getFilenameFromContentDisposition(juce::String::fromUTF8(c.value)),
                  juce::String::fromUTF8(c.name))
            << c.value;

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

TEST_F(DownloadSpecTest, ARedirectedLinkIsNamedAfterWhatWasFetched)
{
    TestHttpServer::File file;
    file.size = 10000;
    server.serveFile("/ten.bin", file);
    TestHttpServer::File pdf;
    pdf.size = 3000;
    pdf.contentType = "application/pdf";
    server.serveFile("/get", pdf);
    TestHttpServer::File named;
    named.size = 2000;
    named.headers = { { "Content-Disposition", "attachment; filename=served.zip; filename*=UTF-8''s%C3%A9rved.zip" } };
    server.serveFile("/named", named);

    TestHttpServer elsewhere("127.0.0.2");
    elsewhere.serveFile("/other/ten.bin", file);

    server.serveRedirect("/r/301", "/ten.bin", 301);
    server.serveRedirect("/r/302", server.url("/ten.bin"), 302);
    server.serveRedirect("/r/307", "../ten.bin", 307);
    server.serveRedirect("/r/308", "/ten.bin", 308);
    server.serveRedirect("/r/chain", "/r/hop2", 302);
    server.serveRedirect("/r/hop2", "/r/hop3", 301);
    server.serveRedirect("/r/hop3", "/r/301", 307);
    server.serveRedirect("/r/other", elsewhere.url("/other/ten.bin"), 302);
    server.serveRedirect("/r/typed", "/get", 302);
    server.serveRedirect("/r/named", "/named", 302);

    struct Case
    {
        const char* link;
        const char* browserName; // the name the extension sent with the link
        const char* fileName;
        int64_t size;
    };
    const Case cases[] = {
        { "/r/301", "", "ten.bin", 10000 },
        { "/r/302", "", "ten.bin", 10000 },
        { "/r/307", "", "ten.bin", 10000 }, // a relative Location
        { "/r/308", "", "ten.bin", 10000 },
        { "/r/chain", "", "ten.bin", 10000 },
        { "/r/other", "", "ten.bin", 10000 },
        { "/r/typed", "", "get.pdf", 3000 },       // no extension: the final response's type gives one
        { "/r/typed", "report.pdf", "report.pdf", 3000 }, // the browser's name beats the address
        { "/r/named", "browser.zip", "s\xc3\xa9rved.zip", 2000 }, // the server's own name beats both
    };
    for (const auto& c : cases)
    {
        auto record = probedRecord(server.url(c.link));
        record.suggestedName = c.browserName;
        auto download = makeDownload(record);
        ASSERT_TRUE(runToEnd(*download)) << c.link;

        const auto info = download->getInfo();
        EXPECT_EQ(info.error, DownloadInfo::noError) << c.link;
        EXPECT_EQ(info.source, juce::String(server.url(c.link))) << "the link stays the download's address";
        EXPECT_EQ(juce::File(info.destination).getFileName(), juce::String::fromUTF8(c.fileName)) << c.link;
        EXPECT_TRUE(BytePattern::fileMatches(info.destination.toStdString(), c.size)) << c.link;
        juce::File(info.destination).deleteFile();
    }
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
