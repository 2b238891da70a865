#include "ResumeIcons.h"

namespace
{
const char* const checkSvg =
    R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 700 700">)"
    R"(<circle cx="350" cy="350" r="330" fill="#6DC152"/>)"
    R"(<path d="M190 360L300 470L515 245" fill="none" stroke="#FFFFFF" stroke-width="70" stroke-linecap="round" stroke-linejoin="round"/>)"
    R"(</svg>)";

const char* const crossSvg =
    R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 700 700">)"
    R"(<circle cx="350" cy="350" r="330" fill="#EA2D3F"/>)"
    R"(<path d="M230 230L470 470M470 230L230 470" fill="none" stroke="#FFFFFF" stroke-width="70" stroke-linecap="round"/>)"
    R"(</svg>)";

std::unique_ptr<juce::Drawable> parse(const char* svg)
{
    if (auto xml = juce::parseXML(svg))
        if (auto drawable = juce::Drawable::createFromSVG(*xml))
            return drawable;
    // Both texts are fixed and parse; an empty drawable keeps painting safe all the same.
    return std::make_unique<juce::DrawableComposite>();
}
}

ResumeIcons::ResumeIcons() : resumable(parse(checkSvg)), notResumable(parse(crossSvg))
{
}
