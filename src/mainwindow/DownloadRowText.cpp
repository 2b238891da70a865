#include "DownloadRowText.h"

#include "DataSizes.h"
#include "DisplayText.h"
#include "DownloadTableColumn.h"
#include "Languages.h"

namespace
{
juce::String translate(const char* key)
{
    return Languages::getInstance()->_get(key);
}

juce::String translatedStatusName(int status)
{
    switch (status)
    {
        case DownloadStatus::paused:         return translate("Status_Paused");
        case DownloadStatus::waiting:        return translate("Status_Waiting");
        case DownloadStatus::downloading:    return translate("Status_Downloading");
        case DownloadStatus::finished:       return translate("Status_Finished");
        case DownloadStatus::failed:         return translate("Status_Failed");
        case DownloadStatus::scheduled:      return translate("Status_Scheduled");
        case DownloadStatus::queuePaused:    return translate("Status_QueueIsPaused");
        case DownloadStatus::queueScheduled: return translate("Status_QueueScheduled");
        default:                             return {};
    }
}

juce::String errorText(const DownloadSummary& row)
{
    return DownloadInfo::getErrorText(row.error, row.length, row.httpErrorCode, row.failureCause);
}

bool isFinished(const DownloadSummary& row)
{
    return row.status == DownloadStatus::finished;
}
}

std::optional<double> DownloadRowText::getProgress(const DownloadSummary& row)
{
    if (row.length <= 0)
        return std::nullopt;
    return juce::jlimit(0.0, 1.0, (double) row.bytesDone / (double) row.length);
}

juce::String DownloadRowText::formatPercent(double fraction)
{
    return juce::String(fraction * 100.0, 2) + "%";
}

juce::String DownloadRowText::formatTimeLeft(const DownloadSummary& row)
{
    if (row.length <= 0)
        return DataSizes::formatETA(-1, (double) row.bytesDone, row.downloadRate);
    const auto done = juce::jmin(row.bytesDone, row.length);
    return DataSizes::formatETA((double) row.length, (double) done, row.downloadRate);
}

juce::String DownloadRowText::getStatusText(const DownloadSummary& row)
{
    if (row.status == DownloadStatus::failed)
        return errorText(row);
    // The table has always shown an unknown code as downloading.
    const auto name = translatedStatusName(row.status);
    return name.isNotEmpty() ? name : translate("Status_Downloading");
}

juce::String DownloadRowText::getFileName(const DownloadSummary& row)
{
    return row.destination.fromLastOccurrenceOf(juce::File::getSeparatorString(), false, false);
}

juce::String DownloadRowText::getExtension(const DownloadSummary& row)
{
    const auto name = getFileName(row);
    const int dot = name.lastIndexOfChar('.');
    return dot >= 0 ? name.substring(dot + 1) : juce::String();
}

juce::String DownloadRowText::formatRate(double bytesPerSecond)
{
    return DataSizes::formatSize(bytesPerSecond) + "/s";
}

juce::String DownloadRowText::getTableCellText(const DownloadSummary& row, int columnId)
{
    switch ((DownloadTableColumn) columnId)
    {
        case DownloadTableColumn::filename:
            return DisplayText::forFileName(getFileName(row));
        case DownloadTableColumn::size:
            if (row.length > 0)
                return DataSizes::formatSize((double) row.length);
            return row.bytesDone >= 1 ? DataSizes::formatSize((double) row.bytesDone) : juce::String();
        case DownloadTableColumn::speed:
            return row.downloadRate > 0 ? formatRate(row.downloadRate) : juce::String();
        case DownloadTableColumn::downloaded:
            return DataSizes::formatSize((double) row.bytesDone);
        case DownloadTableColumn::eta:
            return row.downloadRate > 0 ? formatTimeLeft(row) : juce::String();
        case DownloadTableColumn::status:
            return getStatusText(row);
        case DownloadTableColumn::progress:
            if (isFinished(row))
                return "100%";
            if (const auto progress = getProgress(row))
                return formatPercent(*progress);
            return {};
        case DownloadTableColumn::resume:
        default:
            return {};
    }
}

juce::String DownloadRowText::getListDetailText(const DownloadSummary& row)
{
    if (isFinished(row))
        return DataSizes::formatSize((double) row.bytesDone);
    if (row.status == DownloadStatus::failed)
        return errorText(row);

    auto detail = DataSizes::formatSize((double) row.bytesDone);
    if (row.length > 0)
        detail << " / " << DataSizes::formatSize((double) row.length);

    if (const auto progress = getProgress(row))
    {
        detail << " (" << formatPercent(*progress);
        if (row.downloadRate > 0)
            detail << ", " << translate("DownloadList_ETA") << " " << formatTimeLeft(row);
        detail << ")";
    }
    return detail;
}

juce::String DownloadRowText::getListStatusText(const DownloadSummary& row)
{
    if (row.status == DownloadStatus::downloading)
        return formatRate(row.downloadRate);
    return translatedStatusName(row.status);
}

bool DownloadRowText::listShowsProgressBar(const DownloadSummary& row)
{
    const auto progress = getProgress(row);
    return progress.has_value() && *progress < 1.0;
}
