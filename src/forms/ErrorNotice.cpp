#include "ErrorNotice.h"

#include "Languages.h"

namespace
{
// Touched only on the message thread.
struct NoticeState
{
    ErrorNotice::Presenter presenter;
    bool alertOpen = false;
};

NoticeState& state()
{
    static NoticeState noticeState;
    return noticeState;
}
}

void ErrorNotice::show(const juce::String& message)
{
    juce::Logger::writeToLog("Error: " + message);

    if (juce::MessageManager::getInstanceWithoutCreating() != nullptr
        && juce::MessageManager::getInstanceWithoutCreating()->isThisTheMessageThread())
    {
        presentOnMessageThread(message);
        return;
    }
    juce::MessageManager::callAsync([message] { presentOnMessageThread(message); });
}

void ErrorNotice::setPresenter(Presenter presenter)
{
    state().presenter = std::move(presenter);
    state().alertOpen = false;
}

bool ErrorNotice::isAlertOpen()
{
    return state().alertOpen;
}

void ErrorNotice::alertClosed()
{
    state().alertOpen = false;
}

void ErrorNotice::presentOnMessageThread(const juce::String& message)
{
    if (state().alertOpen)
        return;
    state().alertOpen = true;

    if (state().presenter)
        state().presenter(message);
    else
        showAlertWindow(message);
}

void ErrorNotice::showAlertWindow(const juce::String& message)
{
    const auto title = Languages::getInstance()->_get("Message_Error");
    juce::AlertWindow::showMessageBoxAsync(juce::MessageBoxIconType::WarningIcon, title, message, {}, nullptr,
                                           juce::ModalCallbackFunction::create([](int) { alertClosed(); }));
}
