#pragma once

#include <juce_core/juce_core.h>

#include <cstddef>
#include <memory>

// One parsed translation pack: its identity and its table of key -> text.
// A pack never changes after it has been parsed.
class LanguagePack
{
public:
    // Parses a pack from exactly `size` bytes at `text`; a zero byte inside them ends the text
    // early (embedded resources need not end in one). A leading UTF-8 byte-order mark is skipped.
    // Throws nlohmann::json::exception (a std::exception) when the text is not one JSON object
    // with string members "Culture", "Name", "LocalName", "Guid" and string values under "Keys",
    // and std::invalid_argument for a null text with a non-zero size.
    static std::unique_ptr<LanguagePack> parse(const char* text, std::size_t size);

    const juce::String& getName() const noexcept { return name; }
    const juce::String& getLocalName() const noexcept { return localName; }
    const juce::String& getCulture() const noexcept { return culture; }
    const juce::String& getGuid() const noexcept { return guid; }

    int getNumKeys() const noexcept { return keys.size(); }
    bool containsKey(const juce::String& key) const { return keys.contains(key); }

    // The text stored under key (exact, case-sensitive), or key itself when the pack lacks it.
    juce::String getText(const juce::String& key) const;

private:
    LanguagePack() = default;

    juce::String name;
    juce::String localName;
    juce::String culture;
    juce::String guid;
    juce::HashMap<juce::String, juce::String> keys;
};
