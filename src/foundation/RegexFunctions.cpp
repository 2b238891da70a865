#include "RegexFunctions.h"

#include <regex>
#include <string>

juce::String RegexFunctions::replace(const juce::String& text, const juce::String& pattern,
                                     const juce::String& replacement)
{
    const std::string bytes = text.toStdString();
    const std::regex expression(pattern.toStdString(), std::regex::ECMAScript);
    const std::string result = std::regex_replace(bytes, expression, replacement.toStdString(),
                                                  std::regex_constants::format_default);
    return juce::String::fromUTF8(result.data(), static_cast<int>(result.size()));
}
