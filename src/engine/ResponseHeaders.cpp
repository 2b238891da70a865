#include "ResponseHeaders.h"

#include <algorithm>
#include <cctype>

namespace
{
std::string_view trimmed(std::string_view text)
{
    const auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string_view::npos)
        return {};
    const auto last = text.find_last_not_of(" \t\r\n");
    return text.substr(first, last - first + 1);
}

bool equalsIgnoringCase(std::string_view a, std::string_view b)
{
    return a.size() == b.size()
        && std::equal(a.begin(), a.end(), b.begin(), [](unsigned char x, unsigned char y) {
               return std::tolower(x) == std::tolower(y);
           });
}
}

CURLcode ResponseHeaders::attachTo(CURL* handle)
{
    const auto result = curl_easy_setopt(handle, CURLOPT_HEADERFUNCTION, &ResponseHeaders::headerCallback);
    if (result != CURLE_OK)
        return result;
    return curl_easy_setopt(handle, CURLOPT_HEADERDATA, this);
}

size_t ResponseHeaders::headerCallback(char* data, size_t size, size_t count, void* userData)
{
    const auto length = size * count;
    static_cast<ResponseHeaders*>(userData)->addLine(std::string_view(data, length));
    return length;
}

void ResponseHeaders::addLine(std::string_view line)
{
    if (line.substr(0, 5) == "HTTP/")
    {
        clear();
        statusLine = std::string(trimmed(line));
        return;
    }

    // An obsolete folded line continues the previous field's value.
    if (!line.empty() && (line.front() == ' ' || line.front() == '\t'))
    {
        const auto continuation = trimmed(line);
        if (!fields.empty() && !continuation.empty())
            fields.back().second.append(" ").append(continuation);
        return;
    }

    const auto colon = line.find(':');
    if (colon == std::string_view::npos)
        return;

    const auto name = trimmed(line.substr(0, colon));
    if (name.empty())
        return;
    fields.emplace_back(std::string(name), std::string(trimmed(line.substr(colon + 1))));
}

std::optional<std::string> ResponseHeaders::find(std::string_view name) const
{
    std::optional<std::string> value;
    for (const auto& [fieldName, fieldValue] : fields)
    {
        if (!equalsIgnoringCase(fieldName, name))
            continue;
        if (value)
            value->append(", ").append(fieldValue);
        else
            value = fieldValue;
    }
    return value;
}

void ResponseHeaders::clear()
{
    statusLine.clear();
    fields.clear();
}
