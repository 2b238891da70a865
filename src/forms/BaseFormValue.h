#pragma once

#include "FormValueListener.h"
#include "TextSpan.h"

// A field of a form: a label, an optional description line, an id the form gives it, and the
// listeners it reports to. Each field type says how high it needs to be and which of the value
// operations it supports; the others read as empty, 0 or false and ignore what they are given.
class BaseFormValue : public juce::Component
{
public:
    BaseFormValue(const juce::String& labelText, const juce::String& descriptionText);
    ~BaseFormValue() override = default;

    virtual juce::String getStringValue();
    virtual void setStringValue(const juce::String& value);
    virtual int getIntValue();
    virtual bool getBoolValue();
    virtual void setBoolValue(bool value);
    virtual void setIntValue(int value);
    virtual void grabKeyboardFocus();
    // Disabled fields fade to alpha 0.8 and draw their texts at half alpha.
    virtual void enableField(bool enabled);
    virtual int getRequiredHeight() = 0;

    TextSpan label;
    TextSpan description;
    int fieldId = -1;
    juce::ListenerList<FormValueListener> listeners;

protected:
    // Calls every listener in the order added (ListenerList's own calls run backwards); stops as
    // soon as one of them has deleted this field.
    template <typename Callback>
    void report(Callback&& callback)
    {
        juce::Component::BailOutChecker checker(this);
        const auto targets = listeners.getListeners();
        for (auto* listener : targets)
        {
            if (checker.shouldBailOut())
                return;
            if (listeners.contains(listener))
                callback(*listener);
        }
    }

    void reportValueChanged();

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(BaseFormValue)
};
