#include "MimeTypes.h"

#include "MimeTypeTable.h"
#include "Utf8Text.h"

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

    return Utf8Text::fromBytes(entry->extension.data(), entry->extension.size());
}
