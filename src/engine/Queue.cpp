#include "Queue.h"

Queue::Queue(const QueueInfo& record) : info(record), speedLimit(std::make_shared<SpeedLimit>())
{
    apply(record);
}

void Queue::apply(const QueueInfo& record)
{
    info = record;
    schedule.reset();
    schedule.load(info.schedule);
    speedLimit->setLimit(info.maxDownloadRate);
}
