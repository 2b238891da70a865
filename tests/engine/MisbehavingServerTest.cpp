// Every way a server can misbehave ends in a failed download or a byte-exact file, never in a
// "finished" download whose bytes are wrong.
#include "DownloadTestSupport.h"

namespace
{
enum class Outcome
{
    byteExact, // finished, and the file is the server's first expectedSize bytes
    failed     // failed, and not finished
};

struct Misbehaviour
{
    const char* name;
    TestHttpServer::File file;
    Outcome outcome;
    juce::int64 expectedSize = -1;  // byteExact: the file's size (default: file.size)
    juce::int64 knownChunkSize = 0; // above 0: skip the probe, fetch in chunks of this size
    juce::String logLine = {};      // a line the run must write
};

TestHttpServer::File file(juce::int64 size, const std::function<void(TestHttpServer::File&)>& change = {})
{
    TestHttpServer::File result;
    result.size = size;
    if (change)
        change(result);
    return result;
}
}

class MisbehavingServerTest : public DownloadFixture
{
protected:
    void check(const Misbehaviour& c)
    {
        SCOPED_TRACE(c.name);
        const LogOnFailure logDump(*this);
        const int logStart = logDump.getStart();
        const std::string path = std::string("/") + c.name;
        server.serveFile(path, c.file);

        const auto record = c.knownChunkSize > 0
                              ? knownRecord(server.url(path), c.file.size, c.knownChunkSize, juce::String(c.name) + ".bin")
                              : probedRecord(server.url(path));
        auto download = makeDownload(record);
        ASSERT_TRUE(runToEnd(*download));

        const auto info = download->getInfo();
        if (c.outcome == Outcome::byteExact)
        {
            EXPECT_TRUE(download->isFinished());
            EXPECT_EQ(info.error, DownloadInfo::noError);
            const auto size = c.expectedSize >= 0 ? c.expectedSize : c.file.size;
            EXPECT_TRUE(BytePattern::fileMatches(info.destination.toStdString(), size));
            EXPECT_TRUE(logContains("Finished downloading " + info.destination, logStart));
        }
        else
        {
            EXPECT_FALSE(download->isFinished());
            EXPECT_NE(info.error, DownloadInfo::noError);
            EXPECT_FALSE(logContains("Finished downloading", logStart));
        }
        EXPECT_TRUE(countsMatchDisk(info));
        if (c.logLine.isNotEmpty())
        {
            EXPECT_TRUE(logContains(c.logLine, logStart)) << c.logLine;
        }
    }
};

TEST_F(MisbehavingServerTest, RangesAndLengths)
{
    using File = TestHttpServer::File;
    const Misbehaviour cases[] = {
        { "ranges-ignored", file(300000, [](File& f) { f.honourRanges = false; }), Outcome::byteExact, -1, 0,
          "did not send the byte range" },
        { "ranges-ignored-later-chunks", file(300000, [](File& f) { f.honourRanges = false; }), Outcome::byteExact, -1,
          100000, "did not send the byte range" },
        { "ranges-only-in-allow-headers",
          file(300000, [](File& f) { f.advertise = TestHttpServer::RangeAdvert::accessControlAllowHeadersOnly; }),
          Outcome::byteExact },
        { "no-ranges", file(300000, [](File& f) { f.advertise = TestHttpServer::RangeAdvert::acceptRangesNone; }),
          Outcome::byteExact },
        { "chunked-without-length", file(300000, [](File& f) { f.chunked = true; }), Outcome::byteExact },
        { "chunked-empty", file(0, [](File& f) { f.chunked = true; }), Outcome::byteExact, 0 },
        { "content-length-0", file(0), Outcome::byteExact, 0 },
        // Larger than sent: every reply is cut short. With ranges the true size shows in
        // Content-Range and the file is fetched again by it; without ranges nothing can be trusted.
        { "length-too-large", file(300000, [](File& f) { f.announcedLength = 310000; }), Outcome::byteExact, -1, 0,
          "The file changed on the server" },
        { "length-too-large-no-ranges",
          file(300000, [](File& f) {
              f.announcedLength = 310000;
              f.advertise = TestHttpServer::RangeAdvert::nothing;
          }),
          Outcome::failed },
        // Smaller than the file: without ranges the server's own word is all there is.
        { "length-too-small", file(300000, [](File& f) { f.announcedLength = 290000; }), Outcome::byteExact },
        { "length-too-small-no-ranges",
          file(300000, [](File& f) {
              f.announcedLength = 290000;
              f.advertise = TestHttpServer::RangeAdvert::nothing;
          }),
          Outcome::byteExact, 290000 },
    };
    for (const auto& c : cases)
        check(c);
}

TEST_F(MisbehavingServerTest, CutsStallsAndErrors)
{
    using File = TestHttpServer::File;
    settings.dataTimeoutMilliseconds = 1000; // long enough that a loaded machine does not look like a stall
    const Misbehaviour cases[] = {
        { "close-after-k", file(250000, [](File& f) { f.closeAfterBytes = 60000; }), Outcome::byteExact, -1, 0,
          "Chunk failed (chunk=0)" },
        { "close-after-k-no-ranges",
          file(250000, [](File& f) {
              f.closeAfterBytes = 60000;
              f.advertise = TestHttpServer::RangeAdvert::nothing;
          }),
          Outcome::failed, -1, 0, "failures in a row without progress" },
        { "close-after-k-chunked",
          file(250000, [](File& f) {
              f.closeAfterBytes = 60000;
              f.chunked = true;
          }),
          Outcome::failed },
        { "stall", file(200000, [](File& f) { f.stallAfterBytes = 80000; }), Outcome::byteExact, -1, 0,
          "has timed out" },
        { "trickle", file(60000, [](File& f) { f.bytesPerSecond = 300000; }), Outcome::byteExact },
        // Chunks 1 and 2 start together, so either may be the second ranged request the server sees.
        { "503-on-second-range", file(300000, [](File& f) { f.failRangedRequest = 2; }), Outcome::byteExact, -1, 100000,
          "Chunk failed with HTTP code 503 (chunk=" },
        { "503-on-first-range", file(300000, [](File& f) { f.failRangedRequest = 1; }), Outcome::failed, -1, 100000,
          "Download failed with (http code=503)" },
    };
    for (const auto& c : cases)
        check(c);
}
