#include <gtest/gtest.h>

#include "FontFallback.h"

namespace
{
juce::String fromUtf8(const char* text)
{
    return juce::String::fromUTF8(text);
}
}

TEST(FontFallback, OtherScriptsGetAFontThatHasThemAtTheSameSizeAndWeight)
{
    const juce::Font uiFont = juce::Font(16.0f).boldened();
    for (const auto* name : { "\xe6\x8a\xa5\xe5\x91\x8a.pdf", "\xe3\x83\x95\xe3\x82\xa1\xe3\x82\xa4\xe3\x83\xab.zip",
                              "\xd9\x85\xd9\x84\xd9\x81.txt", "\xd0\xbe\xd1\x82\xd1\x87\xd1\x91\xd1\x82 \xe6\x8a\xa5.iso",
                              "invoice\xef\xbf\xbd" "fdp.exe" })
    {
        const auto text = fromUtf8(name);
        const auto font = FontFallback::fontFor(uiFont, text);
        const auto family = font.getTypefacePtr()->getName();
        EXPECT_TRUE(FontFallback::familyHasAll(family, text)) << text << ": " << family;
        EXPECT_EQ(font.getHeight(), uiFont.getHeight()) << text;
        EXPECT_TRUE(font.isBold()) << text;
    }
}

TEST(FontFallback, KeepsTheFontWhenItHasEveryCharacterOrNoFontHasThem)
{
    const juce::Font uiFont(14.0f);
    const auto uiFamily = uiFont.getTypefacePtr()->getName();
    ASSERT_TRUE(FontFallback::familyHasAll(uiFamily, "debian")) << uiFamily;

    for (const auto* text : { "debian-netinst.iso", "", " \t\n", "caf\xc3\xa9 \xe2\x82\xac" })
        EXPECT_EQ(FontFallback::fontFor(uiFont, fromUtf8(text)), uiFont) << text;
    // U+0378 is unassigned: no font has it, so the text stays in the UI font (drawn as a box).
    EXPECT_EQ(FontFallback::fontFor(uiFont, juce::String::charToString(0x0378)), uiFont);

    EXPECT_FALSE(FontFallback::familyHasAll("No Such Family Anywhere", "a")) << "fontconfig's stand-in does not count";
}
