#include "QueueDialogComponent.h"

#include "SettingWrite.h"
#include "Languages.h"
#include "QueueSettingsToolbarCommand.h"

namespace
{
constexpr int mainQueueId = 1;
}

QueueDialogComponent::QueueDialogComponent(Manager& managerToUse, int typingPauseMilliseconds)
    : queueSettings(managerToUse, typingPauseMilliseconds), manager(managerToUse)
{
    setSize(dialogWidth, dialogHeight);
    addAndMakeVisible(queueList);
    addAndMakeVisible(queueSettings);
    addAndMakeVisible(toolbar);
    addAndMakeVisible(closeButton);
    closeButton.setButtonText(Languages::getInstance()->_get("Button_Close"));

    queueList.addListener(this);
    toolbar.listeners.add(this);
    closeButton.addListener(this);
    manager.addListener(this);

    queueSettings.setVisible(false);
    populateQueues();
}

QueueDialogComponent::~QueueDialogComponent()
{
    manager.removeListener(this);
    // A name still being typed is stored; this dialog no longer hears of it.
    queueSettings.leaveEditedFields();
    closeButton.removeListener(this);
    toolbar.listeners.removeAllInstancesOf(this);
    queueList.removeListener(this);
}

void QueueDialogComponent::resized()
{
    const auto width = getWidth();
    const auto height = getHeight();
    const auto list = juce::jmin(width, listWidth);
    const auto bar = juce::jmin(height, toolbarHeight);
    toolbar.setBounds(0, height - bar, list, bar);
    queueList.setBounds(0, 0, list, height - bar);

    const auto gap = juce::jmin(width - list, formGap);
    queueSettings.setBounds(list + gap, 0, width - list - gap, height);

    // The close button takes the free right end of the toolbar's row: under the form it would
    // take height that the form's page needs for its fields.
    const auto inset = juce::jmin(bar / 2, closeButtonInset);
    const auto buttonWidth = juce::jmax(0, juce::jmin(list - inset, closeButtonWidth));
    closeButton.setBounds(list - inset - buttonWidth, height - bar + inset, buttonWidth, bar - 2 * inset);
}

void QueueDialogComponent::populateQueues()
{
    queueSettings.storePendingEdits();

    const auto selectedId = queueList.getFirstSelectedId(mainQueueId);
    queueList.items.clear();
    for (const auto& queue : manager.getQueues())
        queueList.items.push_back({ Manager::getQueueName(queue), queue.id });

    queueList.updateContent();
    queueList.repaint();

    int row = 0;
    for (size_t index = 0; index < queueList.items.size(); ++index)
        if (queueList.items[index].id == selectedId)
            row = static_cast<int>(index);
    queueList.setSelectedRow(row);
}

void QueueDialogComponent::onSelectedItemsChanged(SimpleListBox*)
{
    const auto selectedCount = queueList.getNumSelectedRows();
    const auto selectedId = queueList.getFirstSelectedId(-1);

    // Choosing another queue leaves the name field: what was typed there belongs to the queue it
    // was typed for.
    if (selectedId != queueSettings.getQueueId())
        queueSettings.leaveEditedFields();
    else
        queueSettings.storePendingEdits();

    queueSettings.setVisible(selectedCount == 1);
    if (auto found = toolbar.buttons.find(QueueSettingsToolbarCommand::deleteQueue); found != toolbar.buttons.end())
        found->second->setEnabled(selectedCount == 1 && selectedId != mainQueueId);

    if (selectedCount < 1)
        return;
    if (const auto queue = manager.getQueue(selectedId))
        queueSettings.showQueue(*queue);
}

void QueueDialogComponent::onQueuesUpdated()
{
    const juce::MessageManagerLock messageManagerLock;
    populateQueues();
}

void QueueDialogComponent::toolbarItemClicked(int commandId)
{
    if (commandId == QueueSettingsToolbarCommand::addQueue)
        addQueue();
    else if (commandId == QueueSettingsToolbarCommand::deleteQueue)
        deleteQueue();
}

void QueueDialogComponent::addQueue()
{
    queueSettings.leaveEditedFields();

    QueueInfo info;
    info.name = manager.getUniqueQueueName(-1);
    info.paused = false;
    info.maxDownloadRate = -1;
    info.overrideDownloadLocation = false;
    if (!SettingWrite::run([&] { manager.addQueue(info); }))
        return;

    manager.notifyQueuesUpdated();
    populateQueues();
    queueList.setSelectedRow(static_cast<int>(queueList.items.size()) - 1);
}

void QueueDialogComponent::deleteQueue()
{
    const auto queueId = queueList.getFirstSelectedId(-1);
    if (queueId != mainQueueId && queueId > 0)
    {
        queueSettings.leaveEditedFields();
        // The manager moves the queue's downloads, running ones included, to the main queue.
        bool deleted = false;
        SettingWrite::run([&] { deleted = manager.deleteQueue(queueId); });
        if (deleted)
            manager.notifyQueuesUpdated();
    }
    populateQueues();
    queueList.setSelectedRow(0);
}

void QueueDialogComponent::buttonClicked(juce::Button* button)
{
    if (button != &closeButton)
        return;
    queueSettings.leaveEditedFields();
    closeDialogWindow();
}
