#include <gtest/gtest.h>

#include "DataSizes.h"
#include "DownloadRowText.h"
#include "DownloadTableColumn.h"
#include "ViewTestFixture.h"

namespace
{
DownloadSummary row(int status, juce::int64 length, juce::int64 done, double rate = 0)
{
    DownloadSummary summary;
    summary.id = "0123456789abcdef0123456789abcdef";
    summary.destination = "/home/user/Downloads/file.iso";
    summary.status = status;
    summary.length = length;
    summary.bytesDone = done;
    summary.downloadRate = rate;
    return summary;
}

juce::String cell(const DownloadSummary& summary, DownloadTableColumn column)
{
    return DownloadRowText::getTableCellText(summary, (int) column);
}

class DownloadRowTextTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { registerLanguagePacksOnce(); }
};
}

TEST_F(DownloadRowTextTest, TableCells)
{
    struct Case
    {
        const char* name;
        DownloadSummary row;
        const char* size;
        const char* downloaded;
        const char* progress;
        const char* speed;
        const char* eta;
    };
    const Case cases[] = {
        { "unknown size, nothing done", row(DownloadStatus::downloading, -1, 0, 2048), "", "0 B", "", "2 KB/s", "?" },
        { "finished, unknown size", row(DownloadStatus::finished, -1, 5000), "4.88 KB", "4.88 KB", "100%", "", "" },
        { "known size, nothing done", row(DownloadStatus::paused, 1000, 0), "1000 B", "0 B", "0.00%", "", "" },
        // Fault: a zero length divided by zero and showed "-nan%" or "inf%".
        { "length 0", row(DownloadStatus::downloading, 0, 0, 100), "", "0 B", "", "100 B/s", "?" },
        { "length 0 with bytes", row(DownloadStatus::downloading, 0, 10, 100), "10 B", "10 B", "", "100 B/s", "?" },
        // A damaged row with more done than its size: never above 100 %, never a negative time.
        { "done above length", row(DownloadStatus::downloading, 1000, 1500, 10), "1000 B", "1.46 KB", "100.00%",
          "10 B/s", "0.00s" },
        { "half done", row(DownloadStatus::downloading, 2048, 1024, 512), "2 KB", "1 KB", "50.00%", "512 B/s", "2.00s" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(cell(c.row, DownloadTableColumn::size), c.size);
        EXPECT_EQ(cell(c.row, DownloadTableColumn::downloaded), c.downloaded);
        EXPECT_EQ(cell(c.row, DownloadTableColumn::progress), c.progress);
        EXPECT_EQ(cell(c.row, DownloadTableColumn::speed), c.speed);
        EXPECT_EQ(cell(c.row, DownloadTableColumn::eta), c.eta);
        EXPECT_EQ(cell(c.row, DownloadTableColumn::resume), "");
        EXPECT_EQ(DownloadRowText::getTableCellText(c.row, 6), "");
    }
}

TEST_F(DownloadRowTextTest, StatusCellNamesEveryStatusAndGivesTheErrorForFailures)
{
    const std::pair<int, const char*> names[] = {
        { DownloadStatus::paused, "Status_Paused" },           { DownloadStatus::waiting, "Status_Waiting" },
        { DownloadStatus::downloading, "Status_Downloading" }, { DownloadStatus::finished, "Status_Finished" },
        { DownloadStatus::scheduled, "Status_Scheduled" },     { DownloadStatus::queuePaused, "Status_QueueIsPaused" },
        { DownloadStatus::queueScheduled, "Status_QueueScheduled" }, { 99, "Status_Downloading" },
    };
    for (const auto& [status, key] : names)
        EXPECT_EQ(cell(row(status, 10, 0), DownloadTableColumn::status), tr(key)) << status;

    auto failed = row(DownloadStatus::failed, 10, 0);
    failed.error = DownloadInfo::httpError;
    failed.httpErrorCode = 404;
    const auto text = cell(failed, DownloadTableColumn::status);
    EXPECT_TRUE(text.contains("404")) << text;
    EXPECT_EQ(text, DownloadInfo::getErrorText(DownloadInfo::httpError, 10, 404, FailureCause::none));

    // A failure with a cause shows the cause, not the bare status.
    failed.httpErrorCode = 0;
    failed.failureCause = FailureCause::proxyUnreachable;
    EXPECT_EQ(cell(failed, DownloadTableColumn::status), tr("DownloadError_ProxyUnreachable"));
}

TEST_F(DownloadRowTextTest, ListDetailStatusAndBar)
{
    struct Case
    {
        const char* name;
        DownloadSummary row;
        juce::String detail;
        juce::String status;
        bool bar;
    };
    const auto eta = tr("DownloadList_ETA");
    auto failed = row(DownloadStatus::failed, -1, 0);
    failed.error = DownloadInfo::cantWriteToDestination;

    const Case cases[] = {
        { "unknown size", row(DownloadStatus::downloading, -1, 2048, 0), "2 KB", "0 B/s", false },
        { "known size, nothing done", row(DownloadStatus::paused, 1024, 0), "0 B / 1 KB (0.00%)", tr("Status_Paused"), true },
        { "running with rate", row(DownloadStatus::downloading, 2048, 1024, 512),
          "1 KB / 2 KB (50.00%, " + eta + " 2.00s)", "512 B/s", true },
        { "all bytes", row(DownloadStatus::waiting, 1024, 1024), "1 KB / 1 KB (100.00%)", tr("Status_Waiting"), false },
        { "finished", row(DownloadStatus::finished, 1024, 1024), "1 KB", tr("Status_Finished"), false },
        { "failed", failed, tr("DownloadError_CantWriteToDestination"), tr("Status_Failed"), false },
        { "length 0", row(DownloadStatus::downloading, 0, 0, 5), "0 B", "5 B/s", false },
        { "done above length", row(DownloadStatus::paused, 100, 300), "300 B / 100 B (100.00%)", tr("Status_Paused"), false },
        { "unknown status", row(42, 100, 0), "0 B / 100 B (0.00%)", "", true },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(DownloadRowText::getListDetailText(c.row), c.detail);
        EXPECT_EQ(DownloadRowText::getListStatusText(c.row), c.status);
        EXPECT_EQ(DownloadRowText::listShowsProgressBar(c.row), c.bar);
    }
}

TEST_F(DownloadRowTextTest, FileNameAndExtensionComeFromTheDestination)
{
    auto summary = row(DownloadStatus::paused, 1, 0);
    const std::tuple<const char*, const char*, const char*> cases[] = {
        { "/a/b/archive.tar.gz", "archive.tar.gz", "gz" },
        { "/a/b.d/README", "README", "" },
        { "", "", "" },
        { "/a/b/.hidden", ".hidden", "hidden" },
    };
    for (const auto& [destination, name, extension] : cases)
    {
        summary.destination = destination;
        EXPECT_EQ(DownloadRowText::getFileName(summary), name);
        EXPECT_EQ(DownloadRowText::getExtension(summary), extension);
    }
}
