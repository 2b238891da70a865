#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

// The file-type pictures the download views draw beside each name. They come packed as SVG
// images in one ZIP archive ("pdf.svg", "zip.svg", ...), unpacked and parsed once on the first
// request; every request then gets a fresh copy it owns. An extension without a picture, or
// whose picture could not be read, gets the generic icon.
//
// One lock covers the first loading and every lookup. Drawables are components, so callers stay
// on the message thread.
class FileIcons
{
public:
    // The program's own icons, embedded at build time.
    FileIcons();

    // Icons from another archive and generic picture (tests use damaged archives).
    FileIcons(juce::MemoryBlock archive, juce::String genericIconSvg);

    ~FileIcons();

    // A new drawable for a file extension given without its dot ("pdf"). The match is exact and
    // case-sensitive: "PDF" and "" give the generic icon. Never null.
    std::unique_ptr<juce::Drawable> getIconForExtension(const juce::String& extension);

    // The generic picture alone, as a new drawable; never null.
    std::unique_ptr<juce::Drawable> getGenericIcon();

    JUCE_DECLARE_SINGLETON(FileIcons, false)

private:
    void loadArchive();

    const juce::MemoryBlock archive;
    const juce::String genericIconSvg;

    // Parallel arrays in archive order; an entry that is no image has a null icon.
    juce::OwnedArray<juce::Drawable> icons;
    juce::StringArray names;
    juce::CriticalSection lock;

    JUCE_DECLARE_NON_COPYABLE(FileIcons)
};
