#include "LanguagePack.h"

#include "Utf8Text.h"

#include <nlohmann/json.hpp>

#include <cstring>
#include <stdexcept>

namespace
{
juce::String fromUtf8(const std::string& bytes)
{
    return Utf8Text::fromBytes(bytes);
}

juce::String readStringMember(const nlohmann::json& object, const char* member)
{
    return fromUtf8(object.at(member).get<std::string>());
}

// The bytes that make up the pack text: at most `size`, up to the first zero byte,
// without a leading byte-order mark.
std::pair<const char*, const char*> textRange(const char* text, std::size_t size)
{
    const auto* zero = static_cast<const char*>(std::memchr(text, 0, size));
    const char* end = zero != nullptr ? zero : text + size;

    static constexpr char byteOrderMark[] = { '\xEF', '\xBB', '\xBF' };
    const char* begin = text;
    if (end - begin >= 3 && std::memcmp(begin, byteOrderMark, 3) == 0)
        begin += 3;

    return { begin, end };
}
} // namespace

std::unique_ptr<LanguagePack> LanguagePack::parse(const char* text, std::size_t size)
{
    if (text == nullptr && size > 0)
        throw std::invalid_argument("Language pack text is null");

    static constexpr char empty[] = "";
    const auto [begin, end] = textRange(text != nullptr ? text : empty, size);
    const auto json = nlohmann::json::parse(begin, end);

    std::unique_ptr<LanguagePack> pack(new LanguagePack());
    pack->culture = readStringMember(json, "Culture");
    pack->name = readStringMember(json, "Name");
    pack->localName = readStringMember(json, "LocalName");
    pack->guid = readStringMember(json, "Guid");

    const auto keys = json.find("Keys");
    const bool hasNoKeys = keys == json.end() || keys->is_null() || (keys->is_array() && keys->empty());
    if (! hasNoKeys)
        for (const auto& [key, value] : keys->get<nlohmann::json::object_t>())
            pack->keys.set(fromUtf8(key), fromUtf8(value.get<std::string>()));

    return pack;
}

juce::String LanguagePack::getText(const juce::String& key) const
{
    return keys.contains(key) ? keys[key] : key;
}
