#include "CurlEasyHandle.h"

#include <stdexcept>
#include <utility>

CurlEasyHandle::CurlEasyHandle()
    : global(CurlGlobal::acquire()), handle(curl_easy_init())
{
    if (handle == nullptr)
        throw std::runtime_error("curl_easy_init failed");
}

CurlEasyHandle::~CurlEasyHandle()
{
    cleanUp();
}

CurlEasyHandle::CurlEasyHandle(CurlEasyHandle&& other) noexcept
    : global(std::move(other.global)), handle(std::exchange(other.handle, nullptr))
{
}

CurlEasyHandle& CurlEasyHandle::operator=(CurlEasyHandle&& other) noexcept
{
    if (this != &other)
    {
        cleanUp();
        handle = std::exchange(other.handle, nullptr);
        global = std::move(other.global);
    }
    return *this;
}

void CurlEasyHandle::cleanUp() noexcept
{
    if (handle != nullptr)
        curl_easy_cleanup(std::exchange(handle, nullptr));
}
