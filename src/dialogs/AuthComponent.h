#pragma once

#include "BaseSettingsComponent.h"

#include "DownloadInfo.h"
#include "Manager.h"

// Field ids of the login prompt.
struct AuthField
{
    enum Id
    {
        username = 1,
        password = 2,
        saveDetails = 3,
        domain = 4
    };
};

// Button ids of the login prompt.
struct AuthButton
{
    enum Id
    {
        add = 1,
        cancel = 2
    };
};

// Asks for a login after a server refused a download with HTTP 401. Add puts the login into the
// download, has the link probed again and restarts the download from the beginning; the login
// can also be saved for the host, so later downloads from it use it.
class AuthComponent : public BaseSettingsComponent
{
public:
    explicit AuthComponent(const DownloadInfo& info, Manager& manager = *Manager::getInstance());

    static constexpr int dialogWidth = 425;
    static constexpr int dialogHeight = 280;

    const DownloadInfo& getInfo() const { return info; }
    const juce::String& getDomain() const { return domain; }

    void onDialogButtonClicked(int buttonId) override;
    void onFieldValueChanged(int fieldId) override;

private:
    void applyLogin();

    Manager& manager;
    const DownloadInfo info;   // the record as it was when the server refused it
    const juce::String domain; // the host the login is for

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(AuthComponent)
};
