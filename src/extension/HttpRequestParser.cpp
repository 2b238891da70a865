#include "HttpRequestParser.h"

#include <algorithm>
#include <climits>

HttpRequestParser::HttpRequestParser(Limits limitsToUse, std::string methodToHandle)
    : limits(limitsToUse), handledMethod(std::move(methodToHandle))
{
    limits.maxHeadBytes = std::max<std::size_t>(limits.maxHeadBytes, 1);

    http_parser_init(&parser, HTTP_REQUEST);
    parser.data = this;

    http_parser_settings_init(&settings);
    settings.on_message_begin = &HttpRequestParser::onMessageBegin;
    settings.on_url = &HttpRequestParser::onUrl;
    settings.on_header_field = &HttpRequestParser::onHeaderField;
    settings.on_header_value = &HttpRequestParser::onHeaderValue;
    settings.on_headers_complete = &HttpRequestParser::onHeadersComplete;
    settings.on_body = &HttpRequestParser::onBody;
    settings.on_message_complete = &HttpRequestParser::onMessageComplete;
}

std::size_t HttpRequestParser::feed(const char* data, std::size_t size)
{
    std::size_t used = 0;

    while (used < size && status == Status::needMoreData)
    {
        // While the head is incomplete, never offer the parser more than the head may still
        // take, so an oversized head is refused at the limit and not at the end of the buffer.
        const bool readingHead = ! headComplete;
        std::size_t offered = size - used;
        if (readingHead)
            offered = std::min(offered, limits.maxHeadBytes - headBytes);

        const std::size_t parsed = http_parser_execute(&parser, &settings, data + used, offered);
        if (readingHead)
            headBytes += parsed;
        used += parsed;

        updateStatusAfterExecute(parsed, offered);
    }

    return used;
}

void HttpRequestParser::updateStatusAfterExecute(std::size_t parsed, std::size_t offered)
{
    if (messageComplete)
    {
        status = Status::requestReady;
        return;
    }

    if (HTTP_PARSER_ERRNO(&parser) != HPE_OK)
    {
        if (failure == Failure::none)
            parserError = http_errno_description(HTTP_PARSER_ERRNO(&parser));
        fail(Failure::malformedRequest); // keeps an earlier, more precise reason
        return;
    }

    if (! headComplete && headBytes >= limits.maxHeadBytes)
        fail(Failure::headTooLarge);
    else if (parsed < offered)
        fail(Failure::malformedRequest); // the parser stopped without saying why: never spin on it
}

void HttpRequestParser::fail(Failure reason)
{
    if (failure == Failure::none)
        failure = reason;
    status = Status::failed;
}

std::string HttpRequestParser::describeFailure() const
{
    switch (failure)
    {
        case Failure::none:             return {};
        case Failure::malformedRequest: return "malformed request" + (parserError.empty() ? std::string() : " (" + parserError + ")");
        case Failure::headTooLarge:     return "request head larger than " + std::to_string(limits.maxHeadBytes) + " bytes";
        case Failure::bodyTooLarge:     return "request body larger than " + std::to_string(limits.maxBodyBytes) + " bytes";
        case Failure::methodNotHandled: return "no handler for method " + request.method;
    }
    return {};
}

HttpRequest HttpRequestParser::takeRequest()
{
    if (status != Status::requestReady)
        return {};

    HttpRequest taken = std::move(request);
    request = HttpRequest {};
    lastCallbackWasValue = false;
    headComplete = false;
    messageComplete = false;
    headBytes = 0;

    if (keepAlive)
    {
        http_parser_pause(&parser, 0);
        status = Status::needMoreData;
    }
    else
    {
        status = Status::closed;
    }

    return taken;
}

HttpRequestParser& HttpRequestParser::owner(http_parser* p)
{
    return *static_cast<HttpRequestParser*>(p->data);
}

int HttpRequestParser::onMessageBegin(http_parser*)
{
    return 0;
}

int HttpRequestParser::onUrl(http_parser* p, const char* at, std::size_t length)
{
    owner(p).request.target.append(at, length);
    return 0;
}

int HttpRequestParser::onHeaderField(http_parser* p, const char* at, std::size_t length)
{
    auto& self = owner(p);
    if (self.headComplete)
        return 0; // chunked trailers are not kept

    // A name may arrive in pieces when it straddles two reads; a new name starts after a value.
    if (self.lastCallbackWasValue || self.request.headers.empty())
        self.request.headers.emplace_back();
    self.request.headers.back().first.append(at, length);
    self.lastCallbackWasValue = false;
    return 0;
}

int HttpRequestParser::onHeaderValue(http_parser* p, const char* at, std::size_t length)
{
    auto& self = owner(p);
    if (self.headComplete || self.request.headers.empty())
        return 0;

    self.request.headers.back().second.append(at, length);
    self.lastCallbackWasValue = true;
    return 0;
}

int HttpRequestParser::onHeadersComplete(http_parser* p)
{
    auto& self = owner(p);
    self.headComplete = true;
    return self.checkHead();
}

int HttpRequestParser::checkHead()
{
    request.method = http_method_str(static_cast<http_method>(parser.method));
    fillPathFromTarget();

    for (auto& header : request.headers)
    {
        auto& value = header.second;
        while (! value.empty() && (value.back() == ' ' || value.back() == '\t'))
            value.pop_back();
    }

    if (request.method != handledMethod)
    {
        fail(Failure::methodNotHandled);
        return -1;
    }

    const bool chunked = (parser.flags & F_CHUNKED) != 0;
    const bool lengthGiven = ! chunked && parser.content_length != ULLONG_MAX;
    if (lengthGiven)
    {
        // Refuse before a single body byte is read, rather than after buffering the cap.
        if (parser.content_length > limits.maxBodyBytes)
        {
            fail(Failure::bodyTooLarge);
            return -1;
        }
        request.body.reserve(static_cast<std::size_t>(parser.content_length));
    }

    return 0;
}

void HttpRequestParser::fillPathFromTarget()
{
    http_parser_url url;
    http_parser_url_init(&url);
    const bool parsed = http_parser_parse_url(request.target.data(), request.target.size(), 0, &url) == 0;

    if (parsed && (url.field_set & (1u << UF_PATH)) != 0)
        request.path = request.target.substr(url.field_data[UF_PATH].off, url.field_data[UF_PATH].len);
    else
        request.path = request.target;
}

int HttpRequestParser::onBody(http_parser* p, const char* at, std::size_t length)
{
    auto& self = owner(p);
    if (length > self.limits.maxBodyBytes - self.request.body.size())
    {
        self.fail(Failure::bodyTooLarge);
        return -1;
    }
    self.request.body.append(at, length);
    return 0;
}

int HttpRequestParser::onMessageComplete(http_parser* p)
{
    auto& self = owner(p);
    self.messageComplete = true;
    self.keepAlive = http_should_keep_alive(p) != 0 && p->upgrade == 0;

    // Stop here so that bytes of a pipelined next request stay with the caller
    // until this request has been answered.
    http_parser_pause(p, 1);
    return 0;
}
