#include "CurlMultiHandle.h"

#include <stdexcept>
#include <utility>

CurlMultiHandle::CurlMultiHandle()
    : global(CurlGlobal::acquire()), handle(curl_multi_init())
{
    if (handle == nullptr)
        throw std::runtime_error("curl_multi_init failed");
}

CurlMultiHandle::~CurlMultiHandle()
{
    cleanUp();
}

CurlMultiHandle::CurlMultiHandle(CurlMultiHandle&& other) noexcept
    : global(std::move(other.global)), handle(std::exchange(other.handle, nullptr))
{
}

CurlMultiHandle& CurlMultiHandle::operator=(CurlMultiHandle&& other) noexcept
{
    if (this != &other)
    {
        cleanUp();
        handle = std::exchange(other.handle, nullptr);
        global = std::move(other.global);
    }
    return *this;
}

void CurlMultiHandle::cleanUp() noexcept
{
    if (handle != nullptr)
        curl_multi_cleanup(std::exchange(handle, nullptr));
}
