#pragma once

#include "HttpRequest.h"

#include <http_parser.h>

#include <cstddef>
#include <string>

/**
    Turns the bytes of one connection into HTTP requests, one at a time, with the
    size limits of the local server applied while parsing: nothing beyond the
    limits is ever buffered.

    Usage: feed() bytes until the status is requestReady, failed or closed.
    feed() stops right after a complete request and returns how many bytes it
    used; the caller keeps the rest and feeds it after takeRequest() (requests
    may be pipelined on a keep-alive connection).
*/
class HttpRequestParser
{
public:
    struct Limits
    {
        std::size_t maxHeadBytes = 16 * 1024;   // request line and headers, CR LFs included
        std::size_t maxBodyBytes = 1024 * 1024; // the decoded body
    };

    enum class Status
    {
        needMoreData,
        requestReady, // takeRequest() gives it
        closed,       // the last request said the connection ends after its reply
        failed        // see getFailure(); the connection must be closed
    };

    enum class Failure
    {
        none,
        malformedRequest,
        headTooLarge,
        bodyTooLarge,
        methodNotHandled
    };

    /** Only requests with handledMethod are read; any other fails at the end of its head. */
    explicit HttpRequestParser(Limits limits, std::string handledMethod = "POST");

    HttpRequestParser(const HttpRequestParser&) = delete;
    HttpRequestParser& operator=(const HttpRequestParser&) = delete;

    /** Parses up to size bytes and returns how many were used (fewer after a complete request). */
    std::size_t feed(const char* data, std::size_t size);

    Status getStatus() const { return status; }
    Failure getFailure() const { return failure; }

    /** Words for a log line about why the request was refused. */
    std::string describeFailure() const;

    /** True once the current request's head has been read in full (its body may still be due). */
    bool hasCompleteHead() const { return headComplete; }

    /** True once any byte of the current request has arrived. */
    bool hasStartedRequest() const { return headBytes > 0 || headComplete; }

    /** Moves the finished request out and makes the parser ready for the next one. */
    HttpRequest takeRequest();

private:
    static int onMessageBegin(http_parser* parser);
    static int onUrl(http_parser* parser, const char* at, std::size_t length);
    static int onHeaderField(http_parser* parser, const char* at, std::size_t length);
    static int onHeaderValue(http_parser* parser, const char* at, std::size_t length);
    static int onHeadersComplete(http_parser* parser);
    static int onBody(http_parser* parser, const char* at, std::size_t length);
    static int onMessageComplete(http_parser* parser);

    static HttpRequestParser& owner(http_parser* parser);

    int checkHead();
    void fail(Failure reason);
    void updateStatusAfterExecute(std::size_t used, std::size_t offered);
    void fillPathFromTarget();

    Limits limits;
    std::string handledMethod;
    http_parser parser {};
    http_parser_settings settings {};

    HttpRequest request;
    bool lastCallbackWasValue = false;
    bool headComplete = false;
    bool messageComplete = false;
    bool keepAlive = true;
    std::size_t headBytes = 0;

    Status status = Status::needMoreData;
    Failure failure = Failure::none;
    std::string parserError;
};
