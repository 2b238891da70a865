#pragma once

#include "DialogComponent.h"
#include "FooterToolbar.h"
#include "Manager.h"
#include "TextSpan.h"
#include "TopLevelWindowDragger.h"

#include <juce_gui_basics/juce_gui_basics.h>

class DialogFactory;

// The strip at the bottom of the main window: the queue selector, a small toolbar that resumes or
// pauses the chosen queue (or every queue) and opens the queue manager, and the total speed. Its
// empty area drags the window, like the top toolbar's.
class FooterComponent : public juce::Component,
                        private juce::ComboBox::Listener,
                        private KelToolbarListener,
                        public Manager::Listener
{
public:
    // Told of every change of the chosen queue; -1 means every queue.
    class QueueSelectorListener
    {
    public:
        virtual void selectedQueueChanged(int queueId) = 0;

    protected:
        ~QueueSelectorListener() = default;
    };

    static constexpr int allQueues = -1;

    FooterComponent(Manager& manager, DialogFactory& dialogs);
    ~FooterComponent() override;

    void addQueueSelectorListener(QueueSelectorListener* listener);

    // Refills the selector and keeps the chosen queue when it still exists, else every queue;
    // the listeners hear of the choice asynchronously either way.
    void populateQueueCombo();
    void updateToolbarButtons();

    // The main component writes the total speed here.
    void setSpeedText(const juce::String& text);

    void onQueuesUpdated() override;

    void mouseDown(const juce::MouseEvent& event) override;
    void mouseDrag(const juce::MouseEvent& event) override;
    void paint(juce::Graphics& g) override;
    void resized() override;

    void toolbarItemClicked(int commandId) override;

    juce::ComboBox& getQueueCombo() { return queueCombo; }
    FooterToolbar& getToolbar() { return toolbar; }
    TextSpan& getSpeedLabel() { return speedLabel; }
    DialogComponent* getQueueDialog() const { return queueDialog.get(); }

private:
    void comboBoxChanged(juce::ComboBox* combo) override;
    int getSelectedQueueId() const;
    void setSelectedQueuePaused(bool paused);
    void openQueueManager();

    Manager& manager;
    DialogFactory& dialogs;

    juce::ComboBox queueCombo;
    TopLevelWindowDragger windowDragger;
    TextSpan speedLabel;
    FooterToolbar toolbar;
    juce::Array<QueueSelectorListener*> queueSelectorListeners;
    std::unique_ptr<DialogComponent> queueDialog;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(FooterComponent)
};
