#include "CurlHeaderList.h"

#include <curl/curl.h>

CurlHeaderList::~CurlHeaderList()
{
    free();
}

CurlHeaderList::CurlHeaderList(CurlHeaderList&& other) noexcept
    : list(std::exchange(other.list, nullptr))
{
}

CurlHeaderList& CurlHeaderList::operator=(CurlHeaderList&& other) noexcept
{
    if (this != &other)
    {
        free();
        list = std::exchange(other.list, nullptr);
    }
    return *this;
}

bool CurlHeaderList::append(const juce::String& line)
{
    auto* extended = curl_slist_append(list, line.toRawUTF8());
    if (extended == nullptr)
        return false;
    list = extended;
    return true;
}

void CurlHeaderList::free() noexcept
{
    curl_slist_free_all(list);
    list = nullptr;
}
