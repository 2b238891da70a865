#include <gtest/gtest.h>

#include "BinaryData.h"
#include "FileIcons.h"

namespace
{
// A drawable's look, to tell two icons apart without knowing how they were drawn.
juce::Image render(juce::Drawable& drawable)
{
    juce::Image image(juce::Image::ARGB, 55, 55, true);
    juce::Graphics g(image);
    drawable.drawWithin(g, { 0.0f, 0.0f, 55.0f, 55.0f }, juce::RectanglePlacement::centred, 1.0f);
    return image;
}

bool samePixels(const juce::Image& a, const juce::Image& b)
{
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            if (a.getPixelAt(x, y) != b.getPixelAt(x, y))
                return false;
    return true;
}

juce::String readEmbedded(const char* name)
{
    int size = 0;
    const char* data = BinaryData::getNamedResource(name, size);
    return data != nullptr ? juce::String::fromUTF8(data, size) : juce::String();
}

const char* const blueSquareSvg = R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 110 110"><rect width="110" height="110" fill="#0000FF"/></svg>)";
const char* const redSquareSvg = R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 110 110"><rect width="110" height="110" fill="#FF0000"/></svg>)";

// An archive like the ones packing tools write: a folder, a metadata file in it, a good icon and
// one whose bytes are no picture.
juce::MemoryBlock makeFixtureArchive()
{
    juce::ZipFile::Builder builder;
    const juce::Time stamp(2024, 0, 1, 0, 0); // the format has no year before 1980
    builder.addEntry(new juce::MemoryInputStream(nullptr, 0, false), 9, "meta/", stamp);
    builder.addEntry(new juce::MemoryInputStream("\x00\x05\x16\x07", 4, true), 9, "meta/._pdf.svg", stamp);
    builder.addEntry(new juce::MemoryInputStream(blueSquareSvg, strlen(blueSquareSvg), true), 9, "pdf.svg", stamp);
    builder.addEntry(new juce::MemoryInputStream("not a picture", 13, true), 9, "bad.svg", stamp);

    juce::MemoryOutputStream out;
    builder.writeToStream(out, nullptr);
    return out.getMemoryBlock();
}
}

TEST(FileIcons, LookupIsExactAndCaseSensitiveWithGenericFallback)
{
    FileIcons icons;
    auto generic = icons.getGenericIcon();
    const auto genericLook = render(*generic);
    const auto pdfLook = render(*icons.getIconForExtension("pdf"));

    EXPECT_FALSE(samePixels(pdfLook, genericLook));
    for (const char* extension : { "PDF", "Pdf", "", "tar", ".pdf", "pdf.svg" })
    {
        SCOPED_TRACE(extension);
        auto icon = icons.getIconForExtension(extension);
        ASSERT_NE(icon, nullptr);
        EXPECT_TRUE(samePixels(render(*icon), genericLook));
    }
    // The archive's own "unknown" picture is the generic one.
    EXPECT_TRUE(samePixels(render(*icons.getIconForExtension("unknown")), genericLook));
}

TEST(FileIcons, EveryCallGivesAnIndependentCopy)
{
    FileIcons icons;
    auto first = icons.getIconForExtension("zip");
    auto second = icons.getIconForExtension("zip");
    ASSERT_NE(first.get(), second.get());
    const auto look = render(*second);
    first.reset();
    EXPECT_TRUE(samePixels(render(*icons.getIconForExtension("zip")), look));
}

TEST(FileIcons, EveryEmbeddedIconParsesWithA110By110ViewBox)
{
    const juce::StringArray names { "app", "bin", "dmg", "doc", "exe", "hqx", "iso", "key", "pdf",
                                    "pps", "ppt", "rar", "rtf", "txt", "unknown", "xls", "zip" };
    juce::MemoryInputStream source(BinaryData::filetypes_zip, (size_t) BinaryData::filetypes_zipSize, false);
    juce::ZipFile zip(source);
    juce::StringArray found;
    for (int i = 0; i < zip.getNumEntries(); ++i)
    {
        const auto name = zip.getEntry(i)->filename;
        found.add(name);
        std::unique_ptr<juce::InputStream> stream(zip.createStreamForEntry(i));
        ASSERT_NE(stream, nullptr) << name;
        auto xml = juce::parseXML(stream->readEntireStreamAsString());
        ASSERT_NE(xml, nullptr) << name;
        EXPECT_EQ(xml->getStringAttribute("viewBox"), "0 0 110 110") << name;
        EXPECT_NE(juce::Drawable::createFromSVG(*xml), nullptr) << name;
    }
    for (const auto& name : names)
        EXPECT_TRUE(found.contains(name + ".svg")) << name;

    EXPECT_EQ(readEmbedded("unknown_svg"), [&] {
        std::unique_ptr<juce::InputStream> stream(zip.createStreamForEntry(*zip.getEntry("unknown.svg")));
        return stream->readEntireStreamAsString();
    }());
}

TEST(FileIcons, FoldersMetadataAndUndecodableEntriesNeverComeBack)
{
    FileIcons icons(makeFixtureArchive(), redSquareSvg);
    const auto red = render(*icons.getGenericIcon());

    EXPECT_FALSE(samePixels(render(*icons.getIconForExtension("pdf")), red));
    // "bad.svg" is in the archive but is no picture: the generic icon, never a crash.
    for (const char* extension : { "bad", "meta/._pdf", "._pdf", "" })
    {
        SCOPED_TRACE(extension);
        EXPECT_TRUE(samePixels(render(*icons.getIconForExtension(extension)), red));
    }
}
