#pragma once

#include "CurlGlobal.h"

#include <curl/curl.h>

#include <memory>

// One libcurl easy handle, cleaned up with its owner. It holds libcurl's process-wide state for
// as long as it lives.
class CurlEasyHandle
{
public:
    // Throws std::runtime_error when libcurl cannot be initialised or gives no handle.
    CurlEasyHandle();
    ~CurlEasyHandle();

    CurlEasyHandle(CurlEasyHandle&& other) noexcept;
    CurlEasyHandle& operator=(CurlEasyHandle&& other) noexcept;
    CurlEasyHandle(const CurlEasyHandle&) = delete;
    CurlEasyHandle& operator=(const CurlEasyHandle&) = delete;

    CURL* get() const noexcept { return handle; }

private:
    void cleanUp() noexcept;

    std::shared_ptr<CurlGlobal> global;
    CURL* handle = nullptr;
};
