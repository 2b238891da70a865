#pragma once

#include "SpeedLimit.h"

#include "QueueInfo.h"
#include "Scheduler.h"

#include <memory>

// A queue at run time: its record, the limiter that every download of the queue feeds and its
// weekly window. The limiter is shared, so a transfer that still holds it keeps it alive after
// the queue is deleted or the download moves to another queue.
class Queue
{
public:
    explicit Queue(const QueueInfo& record);

    // Takes over an edited record: the window is reloaded and the limiter follows the new rate
    // (an unchanged rate keeps the limiter's running window).
    void apply(const QueueInfo& record);

    // Whether the queue keeps its downloads from running now: paused, or outside its window.
    bool isPausedNow() const { return info.paused; }
    bool isOutsideScheduleNow() const { return schedule.isEnabledAndNotInPeriod(); }

    QueueInfo info;
    std::shared_ptr<SpeedLimit> speedLimit;
    Scheduler schedule;
};
