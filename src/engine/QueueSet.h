#pragma once

#include "Queue.h"

#include "QueueInfo.h"

#include <juce_core/juce_core.h>

#include <map>
#include <memory>
#include <vector>

// The manager's queues by id, with their rows. Queue 1, the main queue, always exists while the
// program runs: a download whose own queue is gone follows the main queue's rules (queueFor).
// Edits store the row first and change the queue only when that worked; database errors reach
// the caller, except for the main queue's row (addMain), whose failure is logged so that the
// program works on.
//
// Threads and locks: any thread. Everything is guarded by the manager's lock, which is handed
// in and taken here (it is recursive, so a caller may hold it already); the database is written
// under it, as the lock order (manager lock before the database lock) allows. A Queue pointer is
// valid while the caller holds that lock.
class QueueSet
{
public:
    explicit QueueSet(juce::CriticalSection& managerLock);

    // Registers stored queues; no row is written.
    void load(const std::vector<QueueInfo>& records);

    Queue* find(int queueId);
    // The queue whose pause, window and limit apply to a download of queueId: its own, or the
    // main queue when its own no longer exists.
    Queue* queueFor(int queueId);
    // queueId when it names a queue, else 1.
    int resolve(int queueId);

    // The queue operations of the manager, which documents them (getQueue, getQueues, addQueue,
    // addMainQueue, updateQueue, setQueuePaused, deleteQueue, getQueueName, getUniqueQueueName);
    // these change the queues and their rows only, never a download.
    QueueInfo add(QueueInfo info);
    QueueInfo addMain();
    bool update(const QueueInfo& info); // false for an unknown id
    void setPaused(int queueId, bool paused);
    bool erase(int queueId); // false when nothing was deleted
    std::unique_ptr<QueueInfo> copyOf(int queueId);
    juce::Array<QueueInfo> records();
    static juce::String displayName(const QueueInfo& queue);
    juce::String uniqueName(int queueId);

private:
    juce::CriticalSection& lock;
    std::map<int, std::unique_ptr<Queue>> queues; // guarded by lock
};
