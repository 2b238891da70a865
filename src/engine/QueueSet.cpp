#include "QueueSet.h"

#include "EngineLog.h"
#include "Utf8Text.h"

#include "Db.h"
#include "Languages.h"
#include "RegexFunctions.h"

namespace
{
constexpr const char* mainQueueName = "<main>";

QueueInfo mainQueueRecord()
{
    QueueInfo info;
    info.id = 1;
    info.name = mainQueueName;
    info.paused = false;
    info.maxDownloadRate = -1;
    return info;
}
}

QueueSet::QueueSet(juce::CriticalSection& managerLock) : lock(managerLock)
{
}

void QueueSet::load(const std::vector<QueueInfo>& records)
{
    const juce::ScopedLock scopedLock(lock);
    for (const auto& record : records)
        queues[record.id] = std::make_unique<Queue>(record);
}

Queue* QueueSet::find(int queueId)
{
    const juce::ScopedLock scopedLock(lock);
    const auto found = queues.find(queueId);
    return found != queues.end() ? found->second.get() : nullptr;
}

Queue* QueueSet::queueFor(int queueId)
{
    const juce::ScopedLock scopedLock(lock);
    if (auto* queue = find(queueId))
        return queue;
    return find(1);
}

int QueueSet::resolve(int queueId)
{
    const juce::ScopedLock scopedLock(lock);
    return find(queueId) != nullptr ? queueId : 1;
}

std::unique_ptr<QueueInfo> QueueSet::copyOf(int queueId)
{
    const juce::ScopedLock scopedLock(lock);
    auto* queue = find(queueId);
    return queue != nullptr ? std::make_unique<QueueInfo>(queue->info) : nullptr;
}

juce::Array<QueueInfo> QueueSet::records()
{
    const juce::ScopedLock scopedLock(lock);
    juce::Array<QueueInfo> result;
    for (const auto& [id, queue] : queues)
        result.add(queue->info);
    return result;
}

juce::String QueueSet::displayName(const QueueInfo& queue)
{
    if (queue.name == mainQueueName)
        return Languages::getInstance()->_get("Queue_MainQueueName");
    return queue.name;
}

juce::String QueueSet::uniqueName(int queueId)
{
    if (queueId == 1)
        return Languages::getInstance()->_get("Queue_MainQueueName");

    auto pattern = Languages::getInstance()->_get("EditQueue_UniqueName");
    // A text without the number's place would give one name for every number.
    if (!pattern.contains("{0}"))
        pattern << " {0}";

    const juce::ScopedLock scopedLock(lock);
    // Of queues.size() + 1 different names at least one is free.
    const auto candidates = static_cast<int>(queues.size()) + 1;
    juce::String name;
    for (int number = 1; number <= candidates; ++number)
    {
        name = RegexFunctions::replace(pattern, "\\{0\\}", juce::String(number));
        bool taken = false;
        for (const auto& [id, queue] : queues)
            taken = taken || (id != queueId && queue->info.name == name);
        if (!taken)
            return name;
    }
    return name;
}

QueueInfo QueueSet::add(QueueInfo info)
{
    const juce::ScopedLock scopedLock(lock);
    info.id = Db::getInstance()->insertQueue(info);
    queues[info.id] = std::make_unique<Queue>(info);
    return info;
}

QueueInfo QueueSet::addMain()
{
    const juce::ScopedLock scopedLock(lock);
    const auto record = mainQueueRecord();
    try
    {
        Db::getInstance()->insertQueueWithId(record);
    }
    catch (const std::exception& e)
    {
        EngineLog::write("Unable to store the main queue: " + Utf8Text::fromCString(e.what()));
    }
    queues[1] = std::make_unique<Queue>(record);
    return record;
}

bool QueueSet::update(const QueueInfo& info)
{
    const juce::ScopedLock scopedLock(lock);
    auto* queue = find(info.id);
    if (queue == nullptr)
        return false;
    Db::getInstance()->updateQueue(info);
    queue->apply(info);
    return true;
}

void QueueSet::setPaused(int queueId, bool paused)
{
    const juce::ScopedLock scopedLock(lock);
    for (auto& [id, queue] : queues)
    {
        if (queueId >= 1 && id != queueId)
            continue;
        auto record = queue->info;
        record.paused = paused;
        Db::getInstance()->updateQueue(record);
        queue->info.paused = paused;
    }
}

bool QueueSet::erase(int queueId)
{
    if (queueId == 1)
        return false;

    const juce::ScopedLock scopedLock(lock);
    if (find(queueId) == nullptr)
        return false;
    Db::getInstance()->deleteQueue(queueId);
    queues.erase(queueId);
    return true;
}
