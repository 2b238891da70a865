#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

// The program's one way of telling the user that something went wrong: the message is logged
// and shown in an alert titled with the translation of "Message_Error". The alert never runs a
// modal loop, so it is safe from any callback; at most one is open at a time and messages that
// arrive meanwhile are only logged, so a failure repeated on every resize cannot pile up alerts.
class ErrorNotice
{
public:
    using Presenter = std::function<void(const juce::String& message)>;

    // Logs the message and, when no alert is open, shows it. Safe from any thread: away from the
    // message thread the alert is posted to it.
    static void show(const juce::String& message);

    // Replaces how an alert is shown (tests read the text this way); an empty function restores
    // the program's own alert window. Also forgets any alert counted as open.
    static void setPresenter(Presenter presenter);

    // Whether an alert counts as open. A replaced presenter's alert stays open until
    // alertClosed() is called, which the program's own alert does when the user dismisses it.
    static bool isAlertOpen();
    static void alertClosed();

private:
    static void presentOnMessageThread(const juce::String& message);
    static void showAlertWindow(const juce::String& message);
};
