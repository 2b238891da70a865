#include "DownloadSummary.h"

DownloadSummary::DownloadSummary(const DownloadInfo& info, int statusCode, double rate)
    : id(info.id),
      destination(info.destination),
      queueId(info.queueId),
      status(statusCode),
      downloadRate(rate),
      length(info.length),
      bytesDone(info.getBytesDone()),
      paused(info.paused),
      needsInfo(info.needsInfo),
      canResume(info.canResume),
      error(info.error),
      httpErrorCode(info.httpErrorCode),
      failureCause(info.failureCause),
      maxDownloadRate(info.maxDownloadRate),
      schedule(info.schedule)
{
}

namespace
{
// Texts read twice from an unchanged record share their storage: comparing where they lie spares
// a walk through the characters.
bool sameText(const juce::String& a, const juce::String& b)
{
    return a.getCharPointer() == b.getCharPointer() || a == b;
}
}

bool DownloadSummary::operator==(const DownloadSummary& other) const
{
    return queueId == other.queueId && status == other.status && downloadRate == other.downloadRate
           && length == other.length && bytesDone == other.bytesDone && paused == other.paused
           && needsInfo == other.needsInfo && canResume == other.canResume && error == other.error
           && httpErrorCode == other.httpErrorCode && failureCause == other.failureCause
           && maxDownloadRate == other.maxDownloadRate
           && sameText(id, other.id) && sameText(destination, other.destination)
           && sameText(schedule, other.schedule);
}

bool DownloadSummary::operator!=(const DownloadSummary& other) const
{
    return ! (*this == other);
}
