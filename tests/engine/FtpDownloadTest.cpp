// ftp:// downloads against a local FTP server: byte ranges through REST, a missing file, stop and
// resume, and a file that changed on the server between two runs.
#include "DownloadTestSupport.h"
#include "FailureCause.h"
#include "TestFtpServer.h"

#include <algorithm>

namespace
{
constexpr juce::int64 mebibyte = 1048576;

std::vector<std::string> sorted(std::vector<std::string> values)
{
    std::sort(values.begin(), values.end());
    return values;
}
}

class FtpDownloadTest : public DownloadFixture
{
protected:
    static constexpr juce::int64 stoppedSize = 4000000;
    static constexpr juce::int64 stoppedChunkSize = 1000000;

    // Runs a download of name in four chunks from a slow server and stops it once at least two
    // chunks are part-way; returns the record as the stop left it, with the server fast again.
    DownloadInfo downloadAndStop(const std::string& name)
    {
        ftp.servePattern(name, stoppedSize);
        ftp.setBytesPerSecond(200000);
        auto download = makeDownload(knownRecord(ftp.url("/" + name), stoppedSize, stoppedChunkSize, name));
        download->startThread();

        const bool partWay = eventually([&] {
            const auto info = download->getInfo();
            int partWayChunks = 0;
            for (int index = 0; index < info.getChunkCount(); ++index)
                partWayChunks += info.getChunkBytesDone(index) > 0 && info.isChunkIncomplete(index) ? 1 : 0;
            return partWayChunks >= 2;
        });
        EXPECT_TRUE(partWay) << "two chunks never ran at once";
        EXPECT_TRUE(download->stopThread(3000));
        ftp.setBytesPerSecond(0);

        const auto stopped = download->getInfo();
        EXPECT_FALSE(download->isFinished());
        EXPECT_EQ(stopped.error, DownloadInfo::noError);
        EXPECT_LT(stopped.getBytesDone(), stoppedSize);
        EXPECT_TRUE(countsMatchDisk(stopped));
        return stopped;
    }

    // The offsets a resume of record asks the server to REST at: each incomplete chunk's next
    // byte (a transfer from byte 0 needs none).
    static std::vector<std::string> restOffsetsToResume(const DownloadInfo& record)
    {
        std::vector<std::string> offsets;
        for (int index = 0; index < record.getChunkCount(); ++index)
        {
            const auto next = record.getChunkStart(index) + record.getChunkBytesDone(index);
            if (record.isChunkIncomplete(index) && next > 0)
                offsets.push_back(std::to_string(next));
        }
        return sorted(offsets);
    }

    static std::string readFile(const juce::String& path)
    {
        juce::MemoryBlock data;
        juce::File(path).loadFileAsData(data);
        return std::string(static_cast<const char*>(data.getData()), data.getSize());
    }

    TestFtpServer ftp;
};

TEST_F(FtpDownloadTest, MultiChunkFileArrivesInRestRangesByteExact)
{
    LogOnFailure logOnFailure(*this);
    ftp.servePattern("big.bin", 10 * mebibyte);
    auto download = makeDownload(probedRecord(ftp.url("/big.bin")));

    ASSERT_TRUE(runToEnd(*download));

    const auto info = download->getInfo();
    EXPECT_TRUE(download->isFinished());
    EXPECT_EQ(info.error, DownloadInfo::noError);
    EXPECT_EQ(info.length, 10 * mebibyte) << "the probe takes the size from the server's SIZE reply";
    EXPECT_TRUE(info.canResume);
    EXPECT_EQ(info.chunkSize, 8 * mebibyte);
    EXPECT_EQ(info.destination, folder().getChildFile("big.bin").getFullPathName());
    EXPECT_TRUE(BytePattern::fileMatches(info.destination.toStdString(), 10 * mebibyte));
    EXPECT_TRUE(logContains("Finished downloading " + info.destination));

    // The probe and each of the two chunks fetch the file once; the second chunk starts at its
    // offset, the first needs no REST.
    EXPECT_EQ(ftp.getArguments("RETR"), std::vector<std::string>(3, "big.bin"));
    EXPECT_EQ(ftp.getArguments("REST"), std::vector<std::string> { "8388608" });
}

TEST_F(FtpDownloadTest, EmptyFileFinishesEmpty)
{
    LogOnFailure logOnFailure(*this);
    ftp.servePattern("empty.bin", 0);
    auto download = makeDownload(probedRecord(ftp.url("/empty.bin")));

    ASSERT_TRUE(runToEnd(*download));

    const auto info = download->getInfo();
    EXPECT_TRUE(download->isFinished());
    EXPECT_EQ(info.length, 0);
    EXPECT_TRUE(juce::File(info.destination).existsAsFile());
    EXPECT_EQ(juce::File(info.destination).getSize(), 0);
}

TEST_F(FtpDownloadTest, MissingFileFailsWithTheServersReplyNeverFinished)
{
    struct Case
    {
        const char* name;
        bool probe;
        std::vector<juce::String> lines;
        bool closingLine;
    };
    const Case cases[] = {
        { "probe", true, { "Unable to load download info, exiting", "Transfer error: Remote file not found" }, false },
        { "first chunk", false, { "Download failed with (http code=550)", "Transfer error: Remote file not found" }, true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        LogOnFailure logOnFailure(*this);
        const auto url = ftp.url("/missing.bin");
        const auto record = c.probe ? probedRecord(url) : knownRecord(url, 1000000, 250000, c.name);
        auto download = makeDownload(record);
        ASSERT_TRUE(runToEnd(*download));

        const auto info = download->getInfo();
        EXPECT_EQ(info.error, DownloadInfo::httpError);
        EXPECT_EQ(info.httpErrorCode, 550) << "the FTP server's reply to the missing file";
        EXPECT_EQ(info.failureCause, FailureCause::ftpFileNotFound);
        EXPECT_FALSE(download->isFinished());
        EXPECT_EQ(info.needsInfo, c.probe) << "a failed probe is tried again next time";
        for (const auto& line : c.lines)
            EXPECT_TRUE(logContains(line, logOnFailure.getStart())) << line;
        EXPECT_EQ(logContains("Failed to download " + info.destination, logOnFailure.getStart()), c.closingLine);
        EXPECT_FALSE(logContains("Finished downloading", logOnFailure.getStart()));
    }
}

TEST_F(FtpDownloadTest, RefusedLoginFailsWithItsCause)
{
    ftp.servePattern("file.bin", 1000);
    for (const bool probe : { true, false })
    {
        SCOPED_TRACE(probe ? "probe" : "first chunk");
        const auto url = ftp.url("/file.bin");
        auto record = probe ? probedRecord(url) : knownRecord(url, 1000, 1000, "login.bin");
        record.username = "nobody";
        record.password = "wrong";
        auto download = makeDownload(record);
        ASSERT_TRUE(runToEnd(*download));

        const auto info = download->getInfo();
        EXPECT_EQ(info.error, DownloadInfo::httpError);
        EXPECT_EQ(info.httpErrorCode, 530);
        EXPECT_EQ(info.failureCause, FailureCause::ftpLoginRefused);
        EXPECT_FALSE(download->isFinished());
    }
}

TEST_F(FtpDownloadTest, StopAndResumeContinueFromTheSavedCountsByteExact)
{
    LogOnFailure logOnFailure(*this);
    const auto stopped = downloadAndStop("resume.bin");

    // A new object from the stored record, as after a restart of the program.
    ftp.clearCommands();
    auto second = makeDownload(stopped);
    ASSERT_TRUE(runToEnd(*second));

    EXPECT_TRUE(second->isFinished());
    EXPECT_TRUE(BytePattern::fileMatches(stopped.destination.toStdString(), stoppedSize));

    // Only what is missing is asked for, each incomplete chunk from its count.
    int incomplete = 0;
    for (int index = 0; index < stopped.getChunkCount(); ++index)
        incomplete += stopped.isChunkIncomplete(index) ? 1 : 0;
    EXPECT_EQ(ftp.getArguments("RETR").size(), static_cast<size_t>(incomplete));
    EXPECT_EQ(sorted(ftp.getArguments("REST")), restOffsetsToResume(stopped));
}

TEST_F(FtpDownloadTest, FileChangedOnTheServerBetweenRunsStartsAgainFromByteZero)
{
    struct Case
    {
        const char* name;
        juce::int64 newSize;
    };
    // Grown, every resumed range would fetch bytes of the new file; shrunk below the chunks'
    // offsets, the server cannot even start them.
    const Case cases[] = { { "grown.bin", stoppedSize + 500000 }, { "shrunk.bin", 900000 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        LogOnFailure logOnFailure(*this);
        const auto stopped = downloadAndStop(c.name);

        // Another file under the same name: no byte of the first may stay.
        const auto replacement = BytePattern::bytes(7, c.newSize);
        ftp.serveBytes(c.name, replacement);

        auto second = makeDownload(stopped);
        ASSERT_TRUE(runToEnd(*second));

        const auto info = second->getInfo();
        EXPECT_TRUE(second->isFinished());
        EXPECT_EQ(info.length, c.newSize);
        EXPECT_TRUE(readFile(info.destination) == replacement) << "the file is the server's new one, byte for byte";
        EXPECT_TRUE(logContains("The file changed on the server", logOnFailure.getStart()));
    }
}
