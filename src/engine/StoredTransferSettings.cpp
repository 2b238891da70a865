// The program's stored settings as a download reads them.
#include "TransferSettings.h"

#include "Settings.h"

namespace
{
class StoredTransferSettings final : public TransferSettings
{
public:
    juce::int64 getMaxConnectionsPerDownload() override
    {
        return Settings::getInt64("max_connections_per_download");
    }

    juce::int64 getDataTimeoutMilliseconds() override
    {
        // A time-out below one second would stop every transfer before it could deliver.
        return juce::jmax<juce::int64>(1, Settings::getInt64("data_timeout_seconds")) * 1000;
    }

    juce::String getProxyUrl() override { return Settings::getProxyUrl(); }
    juce::String getProxyAuth() override { return Settings::getProxyAuth(); }
};
}

TransferSettings& TransferSettings::stored()
{
    // Stateless: every read goes to the settings store.
    static StoredTransferSettings settings;
    return settings;
}
