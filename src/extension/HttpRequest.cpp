#include "HttpRequest.h"

#include <algorithm>

namespace
{
char toLowerAscii(char c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

// Header names are ASCII tokens; a locale-aware comparison could match bytes it should not.
bool equalsIgnoringAsciiCase(const std::string& a, const std::string& b)
{
    return a.size() == b.size()
        && std::equal(a.begin(), a.end(), b.begin(),
                      [](char x, char y) { return toLowerAscii(x) == toLowerAscii(y); });
}
} // namespace

const std::string* HttpRequest::findHeader(const std::string& name) const
{
    for (const auto& header : headers)
        if (equalsIgnoringAsciiCase(header.first, name))
            return &header.second;
    return nullptr;
}

std::size_t HttpRequest::countHeaders(const std::string& name) const
{
    return static_cast<std::size_t>(std::count_if(headers.begin(), headers.end(),
        [&name](const auto& header) { return equalsIgnoringAsciiCase(header.first, name); }));
}
