#pragma once

#include "BaseSettingsComponent.h"

#include <vector>

class PathChooser;

// A form that holds one of every field type on three tabs (text fields; choices, buttons and
// choosers; the schedule editor), with one left and one right dialog button. Tests drive it and
// the screenshot tool draws it; it records every report it receives.
class SampleForm : public BaseSettingsComponent
{
public:
    enum FieldId
    {
        heading = 1,
        name,
        readOnlyName,
        password,
        notes,
        readOnlyNotes,
        queue,
        speedLimit,
        startPaused,
        homePage,
        checkNow,
        folder,
        file,
        schedule
    };

    enum ButtonId
    {
        cancelButton = 1,
        okButton = 2
    };

    static constexpr int width = 520;
    static constexpr int height = 560;

    explicit SampleForm(PathChooser* chooser = nullptr);

    struct Report
    {
        enum class Kind
        {
            valueChanged,
            clicked,
            enter,
            escape,
            dialogButton
        };

        Kind kind;
        int id;

        bool operator==(const Report& other) const { return kind == other.kind && id == other.id; }
    };

    void onFieldValueChanged(int fieldId) override;
    void onFieldClicked(int fieldId) override;
    void onEnterKeyPressed(int fieldId) override;
    void onEscapeKeyPressed(int fieldId) override;
    void onDialogButtonClicked(int buttonId) override;

    // Runs inside onDialogButtonClicked, after the press is recorded.
    std::function<void(int buttonId)> whenButtonPressed;

    std::vector<Report> reports;
};
