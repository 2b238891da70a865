#pragma once

#include <juce_events/juce_events.h>

#include <functional>
#include <set>
#include <utility>

// Holds back the store of edited text fields until the user stops typing, so that nothing else
// (a download that starts meanwhile, the other views) ever reads a half-typed value, and so that
// rules which rewrite a field's text never act under the user's caret.
//
// A field reported as edited is stored when no field has been edited for the pause, and stored
// again "on leaving" when the user leaves it (focus moves away, Return, the dialog closes). Only
// a store on leaving may rewrite the field's text (a default port, a unique name). Message thread
// only.
class TypingPauseStore : private juce::Timer
{
public:
    static constexpr int defaultPauseMilliseconds = 500;

    // Stores the field's current text; leaving tells whether the user has left the field.
    using Store = std::function<void(int fieldId, bool leaving)>;

    TypingPauseStore(Store store, int pauseMilliseconds = defaultPauseMilliseconds);

    // The user changed the field's text: its store waits for the next pause.
    void edited(int fieldId);

    // The field holds what is stored again: nothing is waiting for it any more.
    void forget(int fieldId);

    // The user left the field: when it was edited since it was last left, it is stored now, on
    // leaving.
    void left(int fieldId);

    // Stores every field whose pause has not yet come (not on leaving), so that a store of another
    // field, a reload or a refill never overtakes the user's last keystrokes.
    void storePending();

    // Leaves every field edited since it was last left (the dialog closes or is destroyed).
    void leaveAll();

    bool isPending(int fieldId) const { return pending.count(fieldId) > 0; }
    bool wasEdited(int fieldId) const { return editedSinceLeft.count(fieldId) > 0; }

private:
    void timerCallback() override;

    const Store store;
    const int pauseMilliseconds;
    std::set<int> pending;  // waiting for the pause
    std::set<int> editedSinceLeft;  // edited since last left
};
