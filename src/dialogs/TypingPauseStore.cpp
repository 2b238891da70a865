#include "TypingPauseStore.h"

TypingPauseStore::TypingPauseStore(Store storeToCall, int pause)
    : store(std::move(storeToCall)), pauseMilliseconds(pause)
{
}

void TypingPauseStore::edited(int fieldId)
{
    pending.insert(fieldId);
    editedSinceLeft.insert(fieldId);
    startTimer(pauseMilliseconds);
}

void TypingPauseStore::forget(int fieldId)
{
    pending.erase(fieldId);
    editedSinceLeft.erase(fieldId);
    if (pending.empty())
        stopTimer();
}

void TypingPauseStore::left(int fieldId)
{
    if (editedSinceLeft.count(fieldId) == 0)
        return;
    forget(fieldId);
    store(fieldId, true);
}

void TypingPauseStore::storePending()
{
    stopTimer();
    // Taken out first: a store may report further edits or call back into this object.
    const auto fields = std::exchange(pending, {});
    for (const auto fieldId : fields)
        store(fieldId, false);
}

void TypingPauseStore::leaveAll()
{
    stopTimer();
    pending.clear();
    const auto fields = std::exchange(editedSinceLeft, {});
    for (const auto fieldId : fields)
        store(fieldId, true);
}

void TypingPauseStore::timerCallback()
{
    storePending();
}
