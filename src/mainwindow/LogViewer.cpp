#include "LogViewer.h"

#include "Languages.h"

namespace
{
constexpr int buttonRowHeight = 30;
constexpr int closeWidth = 100;
constexpr int clearWidth = 100;
constexpr int copyWidth = 150;
constexpr int spacing = 5;
}

LogViewer::LogViewer(KelLogger* loggerToShow)
    : logger(loggerToShow)
{
    setSize(defaultWidth, defaultHeight);

    if (logger != nullptr)
        logger->addListener(this);
    list.logger = logger;

    addAndMakeVisible(list);
    addAndMakeVisible(clearButton);
    addAndMakeVisible(copyButton);
    addAndMakeVisible(closeButton);

    auto* languages = Languages::getInstance();
    clearButton.setButtonText(languages->_get("LogWindow_Clear"));
    copyButton.setButtonText(languages->_get("LogWindow_CopyClipboard"));
    closeButton.setButtonText(languages->_get("Button_Close"));

    closeButton.addListener(this);
    clearButton.addListener(this);
    copyButton.addListener(this);

    refreshAndScrollToEnd();
}

LogViewer::~LogViewer()
{
    // Before the updater goes: once this returns, no logging thread can trigger it any more.
    if (logger != nullptr)
        logger->removeListener(this);
}

void LogViewer::resized()
{
    auto area = getLocalBounds();
    auto buttonRow = area.removeFromBottom(juce::jmin(area.getHeight(), buttonRowHeight));
    closeButton.setBounds(buttonRow.removeFromLeft(juce::jmin(buttonRow.getWidth(), closeWidth)));
    clearButton.setBounds(buttonRow.removeFromRight(juce::jmin(buttonRow.getWidth(), clearWidth)));
    buttonRow.removeFromRight(juce::jmin(buttonRow.getWidth(), spacing));
    copyButton.setBounds(buttonRow.removeFromRight(juce::jmin(buttonRow.getWidth(), copyWidth)));

    area.removeFromBottom(juce::jmin(area.getHeight(), spacing));
    list.setBounds(area);
}

void LogViewer::onLogMessage(const juce::String&)
{
    // The logging thread holds the logger's lock: only post; lines until the refresh runs share it.
    triggerAsyncUpdate();
}

void LogViewer::handleAsyncUpdate()
{
    refreshAndScrollToEnd();
}

void LogViewer::refreshAndScrollToEnd()
{
    list.updateContent();
    if (logger != nullptr)
        list.scrollToEnsureRowIsOnscreen(logger->getNumMessages());
    list.repaint();
}

void LogViewer::buttonClicked(juce::Button* button)
{
    if (button == &closeButton)
    {
        if (dialogWindow != nullptr)
            dialogWindow->setVisible(false);
        return;
    }
    if (logger == nullptr)
        return;

    if (button == &clearButton)
    {
        logger->clear();
        list.updateContent();
        list.repaint();
    }
    else if (button == &copyButton)
    {
        logger->copyToClipboard();
    }
}
