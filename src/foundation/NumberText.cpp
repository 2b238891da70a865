#include "NumberText.h"

#include <limits>

namespace
{
bool isAsciiSpace(juce::juce_wchar c) noexcept
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// Accumulates the magnitude in an unsigned type and clamps as soon as it passes the limit of
// the sign read, so no intermediate value overflows.
template <typename Integer>
Integer parseSaturating(const juce::String& text) noexcept
{
    using Unsigned = std::make_unsigned_t<Integer>;
    auto p = text.getCharPointer();

    while (isAsciiSpace(*p))
        ++p;

    bool negative = false;
    if (*p == '+' || *p == '-')
    {
        negative = (*p == '-');
        ++p;
    }

    const Unsigned limit = negative ? Unsigned(std::numeric_limits<Integer>::max()) + 1u
                                    : Unsigned(std::numeric_limits<Integer>::max());
    Unsigned magnitude = 0;
    bool saturated = false;

    for (; *p >= '0' && *p <= '9'; ++p)
    {
        const auto digit = Unsigned(*p - '0');
        if (saturated || magnitude > (limit - digit) / 10u)
        {
            saturated = true;
            continue;
        }
        magnitude = magnitude * 10u + digit;
    }

    if (saturated)
        return negative ? std::numeric_limits<Integer>::min() : std::numeric_limits<Integer>::max();
    if (!negative)
        return Integer(magnitude);
    // -magnitude without signed overflow, also for the minimum itself.
    return magnitude == 0 ? Integer(0) : Integer(-Integer(magnitude - 1u) - 1);
}
} // namespace

int NumberText::toInt(const juce::String& text)
{
    return parseSaturating<int>(text);
}

long long NumberText::toInt64(const juce::String& text)
{
    return parseSaturating<long long>(text);
}
