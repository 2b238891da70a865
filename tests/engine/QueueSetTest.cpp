#include "QueueSet.h"

#include <gtest/gtest.h>

namespace
{
QueueInfo queueRecord(int id, const juce::String& name)
{
    QueueInfo info;
    info.id = id;
    info.name = name;
    return info;
}
}

TEST(QueueSetTest, ADownloadOfAGoneQueueFollowsTheMainQueue)
{
    juce::CriticalSection lock;
    QueueSet queues(lock);
    queues.load({ queueRecord(1, "<main>"), queueRecord(2, "Night") });

    EXPECT_EQ(queues.queueFor(2), queues.find(2));
    EXPECT_EQ(queues.queueFor(7), queues.find(1));
    EXPECT_EQ(queues.resolve(2), 2);
    EXPECT_EQ(queues.resolve(7), 1);
    EXPECT_EQ(queues.copyOf(7), nullptr);
    EXPECT_EQ(queues.copyOf(2)->name, "Night");
    EXPECT_FALSE(queues.erase(1)) << "the main queue stays";
    EXPECT_FALSE(queues.erase(7));
    EXPECT_FALSE(queues.update(queueRecord(7, "Unknown")));
    EXPECT_EQ(queues.records().size(), 2);
}

TEST(QueueSetTest, AUniqueNameIsOneNoOtherQueueBears)
{
    juce::CriticalSection lock;
    QueueSet queues(lock);
    queues.load({ queueRecord(1, "<main>") });
    const auto first = queues.uniqueName(5);
    queues.load({ queueRecord(2, first) });

    EXPECT_EQ(queues.uniqueName(2), first) << "a queue's own name is free for it";
    const auto next = queues.uniqueName(5);
    EXPECT_NE(next, first);
    queues.load({ queueRecord(3, next) });
    EXPECT_NE(queues.uniqueName(5), next);
    EXPECT_EQ(queues.uniqueName(1), QueueSet::displayName(queueRecord(1, "<main>")));
    EXPECT_NE(QueueSet::displayName(queueRecord(1, "<main>")), "<main>");
}
