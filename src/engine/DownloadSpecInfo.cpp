#include "DownloadSpecInfo.h"

#include "Filenames.h"

juce::String DownloadSpecInfo::chooseFileName(const juce::String& suggestedName) const
{
    if (filename.isNotEmpty())
        return filename;
    if (suggestedName.isNotEmpty())
        return suggestedName;
    // The final address, not the link: a link that redirects names only the redirect.
    const auto fetchedFrom = finalUrl.isNotEmpty() ? finalUrl : url;
    return Filenames::getFilenameFromUrl(juce::URL(fetchedFrom), contentType);
}
