#include "CurlGlobal.h"

#include <curl/curl.h>

#include <mutex>
#include <stdexcept>
#include <string>

namespace
{
// The process-wide libcurl state is a singleton by nature; these hold its one owner record.
std::mutex& ownerLock()
{
    static std::mutex lock;
    return lock;
}

std::weak_ptr<CurlGlobal>& currentOwner()
{
    static std::weak_ptr<CurlGlobal> owner;
    return owner;
}
}

std::shared_ptr<CurlGlobal> CurlGlobal::acquire()
{
    const std::lock_guard<std::mutex> guard(ownerLock());
    if (auto existing = currentOwner().lock())
        return existing;

    std::shared_ptr<CurlGlobal> created(new CurlGlobal());
    currentOwner() = created;
    return created;
}

bool CurlGlobal::isInitialised()
{
    const std::lock_guard<std::mutex> guard(ownerLock());
    return !currentOwner().expired();
}

CurlGlobal::CurlGlobal()
{
    const auto result = curl_global_init(CURL_GLOBAL_DEFAULT);
    if (result != CURLE_OK)
        throw std::runtime_error(std::string("curl_global_init failed: ") + curl_easy_strerror(result));
}

CurlGlobal::~CurlGlobal()
{
    // The last owner may go while another thread is creating the next one; libcurl counts its
    // init and cleanup calls, so serialising them is enough to keep the count right.
    const std::lock_guard<std::mutex> guard(ownerLock());
    curl_global_cleanup();
}
