#include "MimeTypes.h"

#include "MimeTypeTable.h"

#include <algorithm>
#include <string>

juce::String MimeTypes::getExtensionFromMimeType(juce::String mimeType)
{
    const std::string key = mimeType.toStdString();
    const auto* entry = std::lower_bound(MimeTypeTable::begin(), MimeTypeTable::end(), key,
                                         [](const MimeTypeTable::Entry& e, const std::string& k)
                                         { return e.mimeType < k; });

    if (entry == MimeTypeTable::end() || entry->mimeType != key)
        return {};

    return juce::String::fromUTF8(entry->extension.data(), static_cast<int>(entry->extension.size()));
}
