#include "RegexFunctions.h"

#include "Utf8Text.h"

#include <regex>
#include <string>

juce::String RegexFunctions::replace(const juce::String& text, const juce::String& pattern,
                                     const juce::String& replacement)
{
    const std::string bytes = text.toStdString();
    const std::regex expression(pattern.toStdString(), std::regex::ECMAScript);
    const std::string result = std::regex_replace(bytes, expression, replacement.toStdString(),
                                                  std::regex_constants::format_default);
    return Utf8Text::fromBytes(result);
}
