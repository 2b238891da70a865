#include "FileIconCache.h"

#include "FileIcons.h"

FileIconCache::FileIconCache(size_t capacityToUse) : capacity(juce::jmax((size_t) 1, capacityToUse))
{
}

juce::Drawable& FileIconCache::get(const juce::String& extension)
{
    const auto found = positions.find(extension);
    if (found != positions.end())
    {
        entries.splice(entries.begin(), entries, found->second);
        return *entries.front().second;
    }

    if (entries.size() >= capacity)
    {
        positions.erase(entries.back().first);
        entries.pop_back();
    }
    entries.emplace_front(extension, FileIcons::getInstance()->getIconForExtension(extension));
    positions[extension] = entries.begin();
    return *entries.front().second;
}
