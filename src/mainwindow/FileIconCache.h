#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <list>
#include <memory>
#include <unordered_map>

// File-type icons by extension for painting, kept for the extensions used most recently. Names
// with numbered extensions (".001", ".002", ...) would otherwise keep a copy per number.
class FileIconCache
{
public:
    static constexpr size_t defaultCapacity = 64;

    explicit FileIconCache(size_t capacity = defaultCapacity);

    // The icon for an extension (case-sensitive), loaded on first use.
    juce::Drawable& get(const juce::String& extension);

    size_t size() const { return entries.size(); }
    bool contains(const juce::String& extension) const { return positions.count(extension) > 0; }

private:
    using Entry = std::pair<juce::String, std::unique_ptr<juce::Drawable>>;

    const size_t capacity;
    std::list<Entry> entries; // most recently used first
    std::unordered_map<juce::String, std::list<Entry>::iterator> positions;
};
