#include "QueueSet.h"

#include "ManagerPartsTestSupport.h"

TEST(QueueSetTest, ADownloadOfAGoneQueueFollowsTheMainQueue)
{
    juce::CriticalSection lock;
    QueueSet queues(lock);
    queues.load({ queueRecord(1), queueRecord(2, false, {}, "Night") });

    EXPECT_EQ(queues.queueFor(2), queues.find(2));
    EXPECT_EQ(queues.queueFor(7), queues.find(1));
    EXPECT_EQ(queues.resolve(2), 2);
    EXPECT_EQ(queues.resolve(7), 1);
    EXPECT_EQ(queues.copyOf(7), nullptr);
    EXPECT_EQ(queues.copyOf(2)->name, "Night");
    EXPECT_FALSE(queues.erase(1)) << "the main queue stays";
    EXPECT_FALSE(queues.erase(7));
    EXPECT_FALSE(queues.update(queueRecord(7)));
    EXPECT_EQ(queues.records().size(), 2);
}

TEST(QueueSetTest, AUniqueNameIsOneNoOtherQueueBears)
{
    juce::CriticalSection lock;
    QueueSet queues(lock);
    queues.load({ queueRecord(1) });
    const auto first = queues.uniqueName(5);
    queues.load({ queueRecord(2, false, {}, first) });

    EXPECT_EQ(queues.uniqueName(2), first) << "a queue's own name is free for it";
    const auto next = queues.uniqueName(5);
    EXPECT_NE(next, first);
    queues.load({ queueRecord(3, false, {}, next) });
    EXPECT_NE(queues.uniqueName(5), next);
    EXPECT_EQ(queues.uniqueName(1), QueueSet::displayName(queueRecord(1)));
    EXPECT_NE(QueueSet::displayName(queueRecord(1)), "<main>");
}
