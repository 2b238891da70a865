#pragma once

#include "BaseSettingsComponent.h"

#include "DownloadStatus.h"
#include "Manager.h"

// Field ids of the download properties dialog.
struct DownloadSettingsField
{
    enum Id
    {
        schedule = 1,
        maxDownloadRate = 2,
        queue = 3,
        useAuth = 4,
        username = 5,
        password = 6,
        referer = 7,
        url = 8,
        saveAs = 9
    };
};

// Button ids of the download properties dialog.
struct DownloadSettingsButton
{
    enum Id
    {
        ok = 1,
        cancel = 2
    };
};

// The properties of one download: its link and file, and what the user may change of it (queue,
// speed limit, login, referrer, schedule). It shows the download as it was when the dialog was
// built; OK applies only these edits to the download as it is then, so a download that went on
// running, finished or was paused meanwhile keeps its progress.
class DownloadSettings : public BaseSettingsComponent
{
public:
    explicit DownloadSettings(const DownloadStatus& status, Manager& manager = *Manager::getInstance());

    static constexpr int dialogWidth = 500;
    static constexpr int dialogHeight = 350;

    // Fields 5 and 6 are enabled exactly when field 4 is ticked.
    void enableDisableAuthFields();

    const DownloadStatus& getDownloadStatus() const { return downloadStatus; }

    void onDialogButtonClicked(int buttonId) override;
    void onFieldValueChanged(int fieldId) override;

private:
    void addFields();
    void applyPresets();
    void enableByStatus();
    void applyEdits();


    Manager& manager;
    const DownloadStatus downloadStatus;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(DownloadSettings)
};
