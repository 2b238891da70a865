#pragma once

#include <juce_core/juce_core.h>

// The settings a download reads while it runs, each at the moment it needs it, so a change made
// in the settings dialog applies to running downloads too.
class TransferSettings
{
public:
    virtual ~TransferSettings() = default;

    // Transfers one download may run at once ("max_connections_per_download"); callers treat
    // anything below 1 as 1.
    virtual juce::int64 getMaxConnectionsPerDownload() = 0;

    // How long a transfer may go without receiving data before it is stopped and started again
    // ("data_timeout_seconds", in milliseconds here so that tests can use short times).
    virtual juce::int64 getDataTimeoutMilliseconds() = 0;

    // The proxy every transfer uses (empty for none) and its "user:password" (empty for none).
    virtual juce::String getProxyUrl() = 0;
    virtual juce::String getProxyAuth() = 0;

    // The program's stored settings.
    static TransferSettings& stored();
};
