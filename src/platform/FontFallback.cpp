#include "FontFallback.h"

#include "Utf8Text.h"

#include <fontconfig/fontconfig.h>

#include <memory>
#include <mutex>

namespace
{
struct PatternDeleter
{
    void operator()(FcPattern* pattern) const { FcPatternDestroy(pattern); }
};
struct CharSetDeleter
{
    void operator()(FcCharSet* charSet) const { FcCharSetDestroy(charSet); }
};
using Pattern = std::unique_ptr<FcPattern, PatternDeleter>;
using CharSet = std::unique_ptr<FcCharSet, CharSetDeleter>;

bool isDrawnAsGlyph(juce::juce_wchar character)
{
    return character >= 0x20 && ! juce::CharacterFunctions::isWhitespace(character);
}

// Fontconfig's best match for a pattern, after the configuration's and the defaults' substitutions.
Pattern matchFor(FcPattern* request)
{
    FcConfigSubstitute(nullptr, request, FcMatchPattern);
    FcDefaultSubstitute(request);
    FcResult result = FcResultNoMatch;
    return Pattern(FcFontMatch(nullptr, request, &result));
}

juce::String familyOf(FcPattern* match)
{
    FcChar8* family = nullptr;
    if (match == nullptr || FcPatternGetString(match, FC_FAMILY, 0, &family) != FcResultMatch)
        return {};
    return Utf8Text::fromCString(reinterpret_cast<const char*>(family));
}

// Looking fonts up takes milliseconds, and paint asks for the same families again and again.
class FallbackCache
{
public:
    static FallbackCache& get()
    {
        static FallbackCache cache;
        return cache;
    }

    // The characters of the installed family of that name, or nullptr when no such family exists.
    const FcCharSet* charactersOf(const juce::String& family)
    {
        const std::lock_guard<std::mutex> lock(mutex);
        auto found = familyCharacters.find(family);
        if (found == familyCharacters.end())
            found = familyCharacters.emplace(family, loadCharacters(family)).first;
        return found->second.get();
    }

    juce::String familyFor(juce::juce_wchar firstMissing, const juce::String& text)
    {
        {
            const std::lock_guard<std::mutex> lock(mutex);
            if (const auto found = coveringFamilies.find(firstMissing); found != coveringFamilies.end())
                return found->second;
        }
        const auto family = findCovering(text);
        const std::lock_guard<std::mutex> lock(mutex);
        coveringFamilies[firstMissing] = family;
        return family;
    }

private:
    static CharSet loadCharacters(const juce::String& family)
    {
        Pattern request(FcPatternCreate());
        FcPatternAddString(request.get(), FC_FAMILY, reinterpret_cast<const FcChar8*>(family.toRawUTF8()));
        const auto match = matchFor(request.get());
        FcCharSet* characters = nullptr;
        // Fontconfig falls back to some other family for an unknown name: that one's characters do not count.
        if (familyOf(match.get()).compareIgnoreCase(family) != 0
            || FcPatternGetCharSet(match.get(), FC_CHARSET, 0, &characters) != FcResultMatch)
            return {};
        return CharSet(FcCharSetCopy(characters));
    }

    static juce::String findCovering(const juce::String& text)
    {
        CharSet wanted(FcCharSetCreate());
        for (const auto character : text)
            if (isDrawnAsGlyph(character))
                FcCharSetAddChar(wanted.get(), static_cast<FcChar32>(character));

        Pattern request(FcPatternCreate());
        // Coverage decides first; among the fonts that have the characters, DejaVu Sans (the widest
        // set of symbols, the replacement character among them) is preferred.
        for (const auto* family : { "DejaVu Sans", "sans-serif" })
            FcPatternAddString(request.get(), FC_FAMILY, reinterpret_cast<const FcChar8*>(family));
        FcPatternAddCharSet(request.get(), FC_CHARSET, wanted.get());
        const auto match = matchFor(request.get());
        FcCharSet* matchCharacters = nullptr;
        if (match == nullptr || FcPatternGetCharSet(match.get(), FC_CHARSET, 0, &matchCharacters) != FcResultMatch
            || FcCharSetIntersectCount(matchCharacters, wanted.get()) == 0)
            return {};
        return familyOf(match.get());
    }

    std::mutex mutex;
    std::map<juce::String, CharSet> familyCharacters;
    std::map<juce::juce_wchar, juce::String> coveringFamilies;
};

juce::juce_wchar firstMissingCharacter(const FcCharSet* characters, const juce::String& text)
{
    for (const auto character : text)
        if (isDrawnAsGlyph(character)
            && (characters == nullptr || ! FcCharSetHasChar(characters, static_cast<FcChar32>(character))))
            return character;
    return 0;
}
}

bool FontFallback::familyHasAll(const juce::String& family, const juce::String& text)
{
    const auto* characters = FallbackCache::get().charactersOf(family);
    return characters != nullptr && firstMissingCharacter(characters, text) == 0;
}

void FontFallback::useFontFor(juce::Graphics& g, const juce::String& text)
{
    g.setFont(fontFor(g.getCurrentFont(), text));
}

juce::Font FontFallback::fontFor(const juce::Font& font, const juce::String& text)
{
    auto& cache = FallbackCache::get();
    const auto family = font.getTypefacePtr() != nullptr ? font.getTypefacePtr()->getName() : font.getTypefaceName();
    const auto missing = firstMissingCharacter(cache.charactersOf(family), text);
    if (missing == 0)
        return font;

    const auto fallbackFamily = cache.familyFor(missing, text);
    if (fallbackFamily.isEmpty() || fallbackFamily == family)
        return font;
    auto fallback = font;
    fallback.setTypefaceName(fallbackFamily);
    return fallback;
}
