// The translated failure sentence of a download record.
#include "DownloadInfo.h"

#include "DataSizes.h"
#include "FailureCause.h"
#include "Languages.h"
#include "RegexFunctions.h"

namespace
{
// Matches the three characters "{0}" of a translated text.
const char* const placeholderPattern = "\\{0\\}";
}

juce::String DownloadInfo::getErrorText() const
{
    return getErrorText(error, length, httpErrorCode, failureCause);
}

juce::String DownloadInfo::getErrorText(int error, juce::int64 length, int httpErrorCode, int failureCause)
{
    auto* languages = Languages::getInstance();

    if (error == cantWriteToDestination)
        return languages->_get("DownloadError_CantWriteToDestination");

    if (error == insufficientDiskSpace)
        return RegexFunctions::replace(languages->_get("DownloadError_InsufficientDiskSpace"),
                                       placeholderPattern,
                                       DataSizes::formatSize(static_cast<double>(length)));

    if (const auto* causeKey = FailureCause::getTranslationKey(failureCause))
        return languages->_get(causeKey);

    return RegexFunctions::replace(languages->_get("DownloadError_HttpError"), placeholderPattern,
                                   juce::String(httpErrorCode));
}
