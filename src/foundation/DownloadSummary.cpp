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
      maxDownloadRate(info.maxDownloadRate),
      schedule(info.schedule)
{
}
