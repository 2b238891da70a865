#include "ResponseHeaders.h"

#include "Utf8Text.h"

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

    if (addFtpReply(line))
        return;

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

bool ResponseHeaders::addFtpReply(std::string_view line)
{
    // "NNN text", or "NNN-text" opening a reply of several lines. No header field looks like
    // this: a field name holds no blank.
    const auto isDigit = [](char c) { return c >= '0' && c <= '9'; };
    if (line.size() < 3 || !isDigit(line[0]) || !isDigit(line[1]) || !isDigit(line[2]))
        return false;
    const char separator = line.size() > 3 ? line[3] : '\n';
    if (separator != ' ' && separator != '-' && separator != '\r' && separator != '\n')
        return false;

    const int code = (line[0] - '0') * 100 + (line[1] - '0') * 10 + (line[2] - '0');
    if (code >= 400)
        ftpRefusalCode = code;

    const auto text = trimmed(line.substr(3));
    if (code == 213 && separator == ' ' && !text.empty() && text.size() <= 18
        && std::all_of(text.begin(), text.end(), isDigit))
    {
        int64_t size = 0;
        for (const char digit : text)
            size = size * 10 + (digit - '0');
        ftpFileSize = size;
    }
    return true;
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

juce::String ResponseHeaders::getRangeValidator() const
{
    const auto entityTag = find("ETag").value_or("");
    const auto tag = trimmed(entityTag);
    const bool weak = tag.size() >= 2 && (tag[0] == 'W' || tag[0] == 'w') && tag[1] == '/';
    const auto validator = !tag.empty() && !weak ? std::string(tag)
                                                 : std::string(trimmed(find("Last-Modified").value_or("")));
    return Utf8Text::fromBytes(validator);
}

void ResponseHeaders::clear()
{
    statusLine.clear();
    fields.clear();
    ftpFileSize.reset();
    ftpRefusalCode = 0;
}
