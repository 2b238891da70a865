#include "FileIcons.h"

#include "BinaryData.h"
#include "Utf8Text.h"

JUCE_IMPLEMENT_SINGLETON(FileIcons)

namespace
{
// A plain grey sheet, for the unlikely case that even the generic picture does not parse: callers
// are promised a drawable.
std::unique_ptr<juce::Drawable> makeBlankSheet()
{
    auto sheet = std::make_unique<juce::DrawablePath>();
    juce::Path outline;
    outline.addRoundedRectangle(20.0f, 6.0f, 70.0f, 98.0f, 4.0f);
    sheet->setPath(outline);
    sheet->setFill(juce::Colour(0xffeef1f5));
    return sheet;
}
}

FileIcons::FileIcons()
    : FileIcons(juce::MemoryBlock(BinaryData::filetypes_zip, (size_t) BinaryData::filetypes_zipSize),
                Utf8Text::fromBytes(BinaryData::unknown_svg, (size_t) BinaryData::unknown_svgSize))
{
}

FileIcons::FileIcons(juce::MemoryBlock archiveData, juce::String genericSvg)
    : archive(std::move(archiveData)), genericIconSvg(std::move(genericSvg))
{
}

FileIcons::~FileIcons()
{
    clearSingletonInstance();
}

std::unique_ptr<juce::Drawable> FileIcons::getIconForExtension(const juce::String& extension)
{
    const juce::ScopedLock scope(lock);

    // An archive that yields nothing is tried again next time, as a later call may be luckier.
    if (icons.isEmpty())
        loadArchive();

    const int index = names.indexOf(extension + ".svg");
    if (index >= 0)
        if (auto* icon = icons[index])
            return icon->createCopy();

    return getGenericIcon();
}

std::unique_ptr<juce::Drawable> FileIcons::getGenericIcon()
{
    if (auto generic = juce::Drawable::createFromImageData(genericIconSvg.toRawUTF8(),
                                                           genericIconSvg.getNumBytesAsUTF8()))
        return generic;
    return makeBlankSheet();
}

void FileIcons::loadArchive()
{
    juce::MemoryInputStream source(archive, false);
    juce::ZipFile zip(source);

    for (int i = 0; i < zip.getNumEntries(); ++i)
    {
        std::unique_ptr<juce::InputStream> stream(zip.createStreamForEntry(i));
        if (stream == nullptr)
            continue;

        juce::MemoryBlock data;
        stream->readIntoMemoryBlock(data);
        names.add(zip.getEntry(i)->filename);
        // A folder, a metadata file or a damaged picture parses to nothing and stays null.
        icons.add(data.isEmpty() ? nullptr : juce::Drawable::createFromImageData(data.getData(), data.getSize()).release());
    }
}
