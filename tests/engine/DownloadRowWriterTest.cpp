// The row writer never lets an older copy of a download's record overwrite a newer one.
#include "DownloadRowWriter.h"

#include "Download.h"

#include "Db.h"
#include "FakeKeyStore.h"
#include "ScopedTemporaryHome.h"

#include <gtest/gtest.h>

namespace
{
class DownloadRowWriterTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Db::init();
        Db::getInstance()->setEncryptionKey(keyStore);
    }

    void TearDown() override { Db::deleteInstance(); }

    static juce::int64 storedBytes(const juce::String& id)
    {
        for (const auto& info : Db::getInstance()->getDownloads())
            if (info.id == id)
                return info.getBytesDone();
        return -1;
    }

    static DownloadInfo record()
    {
        DownloadInfo info("http://127.0.0.1:1/file.bin", "/tmp/kel-row-writer-test.bin", 1);
        info.needsInfo = false;
        info.length = 1000;
        info.canResume = true;
        info.chunkSize = 1000;
        info.resetChunks();
        return info;
    }

    ScopedTemporaryHome home;
    FakeKeyStore keyStore;
    DownloadRowWriter writer;
};
}

TEST_F(DownloadRowWriterTest, OlderCopyWrittenLastIsDropped)
{
    Download download(record());
    const auto id = download.getInfo().id;

    const auto older = writer.copyOf(download); // the periodic save's copy
    {
        const juce::ScopedLock lock(download.infoLock);
        download.info.setChunkBytesDone(0, 1000); // the download finishes meanwhile
    }
    const auto newer = writer.copyOf(download); // its final save
    writer.write({ newer });
    writer.write({ older });
    EXPECT_EQ(storedBytes(id), 1000);

    // Copies in their own order are all written.
    {
        const juce::ScopedLock lock(download.infoLock);
        download.info.setChunkBytesDone(0, 0);
    }
    writer.write({ writer.copyOf(download) });
    EXPECT_EQ(storedBytes(id), 0);
}

TEST_F(DownloadRowWriterTest, RetiredDownloadIsNotWrittenAgainUntilAllowed)
{
    Download download(record());
    const auto id = download.getInfo().id;
    const auto copy = writer.copyOf(download);

    writer.retire(juce::StringArray(id));
    writer.write({ copy });
    EXPECT_EQ(storedBytes(id), -1) << "a removed download's row does not come back";

    writer.allow(id);
    writer.write({ writer.copyOf(download) });
    EXPECT_EQ(storedBytes(id), 0);
}
