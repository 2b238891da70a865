#pragma once

// What a form field reports to its form, each with the field's id.
class FormValueListener
{
public:
    virtual ~FormValueListener() = default;

    virtual void onFieldValueChanged(int /*fieldId*/) {}
    virtual void onFieldClicked(int /*fieldId*/) {}
    virtual void onEnterKeyPressed(int fieldId) = 0;
    virtual void onEscapeKeyPressed(int fieldId) = 0;
};
