// libFuzzer target for the one conversion of outside bytes to text: whatever the bytes, the text
// it makes is well-formed UTF-8, reads back unchanged, and keeps well-formed input byte for byte
// (up to a zero byte, which ends a text). Percent-decoding the text gives a well-formed text too.
#include "FuzzTextChecks.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const auto* bytes = reinterpret_cast<const char*>(data);
    const auto text = Utf8Text::fromBytes(bytes, size);
    requireWellFormed(text);

    const auto untilZero = static_cast<std::size_t>(std::find(bytes, bytes + size, '\0') - bytes);
    if (Utf8Text::isWellFormed(bytes, size))
        require(text.toStdString() == std::string(bytes, untilZero));

    // What the rest of the program does with such a text, under the sanitizers.
    requireWellFormed(text.toLowerCase());
    requireWellFormed(Utf8Text::fromPercentEncoded(text));
    require(text.length() <= static_cast<int>(untilZero));
    return 0;
}
