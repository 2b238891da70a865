#pragma once

#include "CurlGlobal.h"

#include <curl/curl.h>

#include <memory>

// One libcurl multi handle, cleaned up with its owner. It holds libcurl's process-wide state for
// as long as it lives. Easy handles added to it must be removed before it goes.
class CurlMultiHandle
{
public:
    // Throws std::runtime_error when libcurl cannot be initialised or gives no handle.
    CurlMultiHandle();
    ~CurlMultiHandle();

    CurlMultiHandle(CurlMultiHandle&& other) noexcept;
    CurlMultiHandle& operator=(CurlMultiHandle&& other) noexcept;
    CurlMultiHandle(const CurlMultiHandle&) = delete;
    CurlMultiHandle& operator=(const CurlMultiHandle&) = delete;

    CURLM* get() const noexcept { return handle; }

private:
    void cleanUp() noexcept;

    std::shared_ptr<CurlGlobal> global;
    CURLM* handle = nullptr;
};
