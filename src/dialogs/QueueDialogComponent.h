#pragma once

#include "DialogComponent.h"
#include "KelToolbarListener.h"
#include "QueueSettingsComponent.h"
#include "QueueSettingsToolbar.h"
#include "SimpleListBox.h"
#include "TypingPauseStore.h"

#include "Manager.h"

// The queue manager: the list of queues with a toolbar to add and delete them, and the form of
// the selected queue. It follows every change of the queues for as long as it exists, also while
// its window is hidden or closed.
class QueueDialogComponent : public DialogComponent,
                             public SimpleListBox::Listener,
                             public Manager::Listener,
                             public KelToolbarListener,
                             private juce::Button::Listener
{
public:
    explicit QueueDialogComponent(Manager& manager = *Manager::getInstance(),
                                  int typingPauseMilliseconds = TypingPauseStore::defaultPauseMilliseconds);
    ~QueueDialogComponent() override;

    void resized() override;
    void onSelectedItemsChanged(SimpleListBox* list) override;
    void onQueuesUpdated() override;
    void toolbarItemClicked(int commandId) override;

    // Refills the list from the manager and selects the queue that was selected (the first row
    // when it is gone); the form always reloads.
    void populateQueues();

    void addQueue();
    void deleteQueue();

    SimpleListBox queueList;
    QueueSettingsComponent queueSettings;
    QueueSettingsToolbar toolbar;
    juce::TextButton closeButton;

    static constexpr int dialogWidth = 610;
    static constexpr int dialogHeight = 420;
    static constexpr int listWidth = 200;
    static constexpr int toolbarHeight = 25;
    static constexpr int formGap = 5;
    static constexpr int closeButtonWidth = 90;
    static constexpr int closeButtonInset = 2;

private:
    void buttonClicked(juce::Button* button) override;

    Manager& manager;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(QueueDialogComponent)
};
