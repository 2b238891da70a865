#pragma once

#include "DownloadSummary.h"

#include <juce_core/juce_core.h>

#include <optional>

// The texts both download views show for one row. A size of 0 or below counts as unknown, and
// a damaged row with more bytes done than its size shows as complete, never above 100 % or with
// a negative time left.
class DownloadRowText
{
public:
    // Done divided by size, kept within 0 to 1; nothing while the size is unknown.
    static std::optional<double> getProgress(const DownloadSummary& row);

    // "12.34%".
    static juce::String formatPercent(double fraction);

    // The remaining time at the row's rate; "?" while the size is unknown.
    static juce::String formatTimeLeft(const DownloadSummary& row);

    // The translated status name, or the error sentence of a failed row.
    static juce::String getStatusText(const DownloadSummary& row);

    // The file name of the destination as stored (for filtering, icons and commands).
    static juce::String getFileName(const DownloadSummary& row);

    // Its extension without the dot; empty when the name has none.
    static juce::String getExtension(const DownloadSummary& row);

    // The table's text for a column id (the file name is cleaned for the screen).
    static juce::String getTableCellText(const DownloadSummary& row, int columnId);

    // The list's second line: sizes, percentage and time left, or the error sentence.
    static juce::String getListDetailText(const DownloadSummary& row);

    // The list's right-hand text: the status, or the speed while downloading.
    static juce::String getListStatusText(const DownloadSummary& row);

    // Whether the list shows a progress bar: size known and not yet reached.
    static bool listShowsProgressBar(const DownloadSummary& row);

    static juce::String formatRate(double bytesPerSecond);
};
