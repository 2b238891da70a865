#pragma once

#include <juce_core/juce_core.h>

#include <functional>

class BaseFormValue;

// Runs a write to the settings store from a dialog's event handler. The store raises DbError when
// the row cannot be written (disk full, database locked, file made read-only); an exception that
// leaves a JUCE callback would end the program, so it stops here: the user is told, the stored
// value stays what it was, and the dialog goes on working.
class SettingWrite
{
public:
    // True when write went through; false after the failure was shown.
    static bool run(const std::function<void()>& write);

    // Stores a check box's state as the number setting (1 or 0) at once. When the store refuses,
    // the box goes back, so that it shows what is stored.
    static void storeTick(BaseFormValue& box, const juce::String& settingKey);

    SettingWrite() = delete;
};
