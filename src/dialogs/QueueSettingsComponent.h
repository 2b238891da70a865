#pragma once

#include "BaseSettingsComponent.h"
#include "TypingPauseStore.h"

#include "QueueInfo.h"

#include <functional>
#include <memory>

class Manager;

namespace QueueSettingsField
{
enum : int
{
    name = 1,
    paused = 2,
    maxDownloadRate = 3,
    schedule = 4
};
}

// The queue manager's form for one queue: name, pause flag, speed limit and schedule. Every edit
// is stored at once (the name when the user pauses in typing or leaves the field), from a fresh
// copy of the manager's queue with only the edited value changed, and the manager's listeners are
// told. A value that equals the stored one writes nothing.
class QueueSettingsComponent : public BaseSettingsComponent, private juce::TextEditor::Listener
{
public:
    QueueSettingsComponent(Manager& manager, int typingPauseMilliseconds);
    ~QueueSettingsComponent() override;

    // Shows the queue. The name field keeps what the user is typing when the same queue is shown
    // again.
    void showQueue(const QueueInfo& queue);

    // The id of the queue shown, or -1 before the first.
    int getQueueId() const;

    // Stores a name whose typing pause has not come yet.
    void storePendingEdits();
    // Stores the name as when the user leaves the field (an empty name becomes a unique one).
    void leaveEditedFields();

    void onFieldValueChanged(int fieldId) override;
    void onDialogButtonClicked(int) override {}

    std::unique_ptr<QueueInfo> queueInfo;

private:
    void showChoices(const QueueInfo& queue);
    void storeName(bool leaving);
    // Applies edit to a fresh copy of the shown queue and stores it when that changes anything.
    void storeEdit(const std::function<void(QueueInfo&)>& edit);
    static bool sameQueue(const QueueInfo& a, const QueueInfo& b);

    void textEditorFocusLost(juce::TextEditor&) override;
    void textEditorReturnKeyPressed(juce::TextEditor&) override;

    juce::TextEditor* nameEditor() const;

    Manager& manager;
    TypingPauseStore typing;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(QueueSettingsComponent)
};
