#include "ContentRange.h"

#include <cctype>
#include <limits>

namespace
{
std::string_view trimmed(std::string_view text)
{
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos)
        return {};
    const auto last = text.find_last_not_of(" \t");
    return text.substr(first, last - first + 1);
}

std::optional<int64_t> parseNumber(std::string_view digits)
{
    if (digits.empty())
        return std::nullopt;

    int64_t number = 0;
    for (const char c : digits)
    {
        if (!std::isdigit(static_cast<unsigned char>(c)))
            return std::nullopt;
        const auto digit = c - '0';
        if (number > (std::numeric_limits<int64_t>::max() - digit) / 10)
            return std::nullopt;
        number = number * 10 + digit;
    }
    return number;
}

bool startsWithBytesUnit(std::string_view text)
{
    constexpr std::string_view unit = "bytes";
    if (text.size() <= unit.size())
        return false;
    for (size_t i = 0; i < unit.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(text[i])) != unit[i])
            return false;
    return text[unit.size()] == ' ' || text[unit.size()] == '\t';
}
}

std::optional<ContentRange> ContentRange::parse(std::string_view value)
{
    value = trimmed(value);
    if (!startsWithBytesUnit(value))
        return std::nullopt;

    const auto spec = trimmed(value.substr(5));
    const auto slash = spec.find('/');
    if (slash == std::string_view::npos)
        return std::nullopt;

    const auto rangePart = spec.substr(0, slash);
    const auto totalPart = spec.substr(slash + 1);

    ContentRange range;
    if (totalPart != "*")
    {
        const auto total = parseNumber(totalPart);
        if (!total)
            return std::nullopt;
        range.total = *total;
    }

    if (rangePart == "*")
    {
        if (range.total == unknown)
            return std::nullopt;
        return range;
    }

    const auto dash = rangePart.find('-');
    if (dash == std::string_view::npos)
        return std::nullopt;
    const auto first = parseNumber(rangePart.substr(0, dash));
    const auto last = parseNumber(rangePart.substr(dash + 1));
    if (!first || !last || *first > *last)
        return std::nullopt;
    if (range.total != unknown && *last >= range.total)
        return std::nullopt;

    range.first = *first;
    range.last = *last;
    return range;
}
