#pragma once

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

/** One HTTP request as the local server hands it to its handler. */
struct HttpRequest
{
    std::string method;   // e.g. "POST"
    std::string target;   // the request target exactly as sent, e.g. "/add?x=1"
    std::string path;     // the path part of the target, e.g. "/add"
    std::vector<std::pair<std::string, std::string>> headers; // in arrival order, duplicates kept
    std::string body;

    /** The value of the first header with this name (ASCII case-insensitive), or nullptr. */
    const std::string* findHeader(const std::string& name) const;

    /** How many headers carry this name; lets a caller refuse ambiguous duplicates. */
    std::size_t countHeaders(const std::string& name) const;
};
