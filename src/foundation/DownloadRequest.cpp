#include "DownloadRequest.h"

DownloadRequest::Link::Link(const Link& other)
    : url(other.url), filename(other.filename), referer(other.referer)
{
    headers.copyFromSource(other.headers);
}

DownloadRequest::Link& DownloadRequest::Link::operator=(const Link& other)
{
    if (this != &other)
    {
        url = other.url;
        filename = other.filename;
        referer = other.referer;
        headers = other.headers;
    }
    return *this;
}
