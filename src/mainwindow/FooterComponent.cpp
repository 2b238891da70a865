#include "FooterComponent.h"

#include "DbError.h"
#include "DialogFactory.h"
#include "ErrorNotice.h"
#include "FooterToolbarCommand.h"
#include "Languages.h"
#include "Utf8Text.h"

namespace
{
const juce::Colour background { 0xff202020 };

constexpr int topSpace = 5;
constexpr int comboWidth = 175;
constexpr int speedWidth = 80;
}

FooterComponent::FooterComponent(Manager& managerToUse, DialogFactory& dialogFactory)
    : manager(managerToUse), dialogs(dialogFactory)
{
    addAndMakeVisible(queueCombo);
    addAndMakeVisible(toolbar);
    toolbar.listeners.add(this);
    queueCombo.addListener(this);
    populateQueueCombo();
    addAndMakeVisible(speedLabel);
    manager.addListener(this);

    speedLabel.justification = juce::Justification::right;
    speedLabel.font = speedLabel.font.boldened();
}

FooterComponent::~FooterComponent()
{
    queueDialog.reset();
    manager.removeListener(this);
    queueCombo.removeListener(this);
}

void FooterComponent::addQueueSelectorListener(QueueSelectorListener* listener)
{
    queueSelectorListeners.add(listener);
}

void FooterComponent::populateQueueCombo()
{
    const int previous = queueCombo.getNumItems() > 0 ? queueCombo.getSelectedId() : allQueues;

    queueCombo.clear(juce::dontSendNotification);
    queueCombo.addItem(Languages::getInstance()->_get("Queue_All"), allQueues);

    int indexToSelect = 0;
    for (const auto& queue : manager.getQueues())
    {
        if (queue.id == previous)
            indexToSelect = queueCombo.getNumItems();
        queueCombo.addItem(Manager::getQueueName(queue), queue.id);
    }

    // The selector was emptied, so this is always a change: the listeners hear of it even when
    // the same queue stays chosen, and the views always end up with the selector's filter.
    queueCombo.setSelectedItemIndex(indexToSelect, juce::sendNotificationAsync);
}

int FooterComponent::getSelectedQueueId() const
{
    return queueCombo.getSelectedId();
}

void FooterComponent::updateToolbarButtons()
{
    const int id = getSelectedQueueId();
    bool anyPaused = false;
    bool anyRunning = false;
    for (const auto& queue : manager.getQueues())
    {
        if (id >= 1 && queue.id != id)
            continue;
        (queue.paused ? anyPaused : anyRunning) = true;
    }
    // A chosen queue that no longer exists can still be told to pause: it changes nothing.
    if (id >= 1 && ! anyPaused)
        anyRunning = true;

    toolbar.buttons[FooterToolbarCommand::resumeQueue]->setEnabled(anyPaused);
    toolbar.buttons[FooterToolbarCommand::pauseQueue]->setEnabled(anyRunning);
    toolbar.buttons[FooterToolbarCommand::queueSettings]->setEnabled(true);
}

void FooterComponent::setSpeedText(const juce::String& text)
{
    if (speedLabel.text == text)
        return;
    speedLabel.text = text;
    speedLabel.repaint();
}

void FooterComponent::comboBoxChanged(juce::ComboBox* combo)
{
    if (combo != &queueCombo)
        return;
    updateToolbarButtons();
    const int id = getSelectedQueueId();
    for (auto* listener : juce::Array<QueueSelectorListener*>(queueSelectorListeners))
        listener->selectedQueueChanged(id);
}

void FooterComponent::toolbarItemClicked(int commandId)
{
    switch (commandId)
    {
        case FooterToolbarCommand::resumeQueue:
            setSelectedQueuePaused(false);
            break;
        case FooterToolbarCommand::pauseQueue:
            setSelectedQueuePaused(true);
            break;
        case FooterToolbarCommand::queueSettings:
            openQueueManager();
            break;
        default:
            break;
    }
    updateToolbarButtons();
}

void FooterComponent::setSelectedQueuePaused(bool paused)
{
    // The manager stores each queue before it flips the queue's flag, so what runs always
    // matches what was stored, also when the store fails part of the way.
    try
    {
        manager.setQueuePaused(getSelectedQueueId(), paused);
    }
    catch (const DbError& error)
    {
        ErrorNotice::show(Utf8Text::fromCString(error.what()));
    }
}

void FooterComponent::openQueueManager()
{
    DialogFactory::keepAndOpen(dialogs.createQueueManager(), queueDialog, "Header_QueueSettings", "queue manager");
}

void FooterComponent::onQueuesUpdated()
{
    populateQueueCombo();
}

void FooterComponent::paint(juce::Graphics& g)
{
    g.fillAll(background);
}

void FooterComponent::resized()
{
    auto area = getLocalBounds();
    area.removeFromTop(juce::jmin(area.getHeight(), topSpace));
    const int combo = juce::jmin(area.getWidth(), comboWidth);
    queueCombo.setBounds(area.removeFromLeft(combo));
    speedLabel.setBounds(area.removeFromRight(juce::jmin(area.getWidth(), speedWidth)));
    toolbar.setBounds(area);
}

void FooterComponent::mouseDown(const juce::MouseEvent& event)
{
    windowDragger.startDrag(*this, event);
}

void FooterComponent::mouseDrag(const juce::MouseEvent& event)
{
    windowDragger.drag(*this, event);
}
