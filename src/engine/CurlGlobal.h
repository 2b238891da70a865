#pragma once

#include <memory>

// Owner of libcurl's process-wide state. curl_global_init runs when the first owner acquires it
// and curl_global_cleanup when the last owner lets go, so every handle, probe and updater keeps
// libcurl initialised for exactly as long as it needs it, whatever order they are created and
// destroyed in. Acquiring and releasing are safe from any thread.
class CurlGlobal
{
public:
    // The shared state, initialised on the first call while no owner holds it.
    // Throws std::runtime_error when libcurl cannot be initialised.
    static std::shared_ptr<CurlGlobal> acquire();

    // Whether some owner holds libcurl's state right now.
    static bool isInitialised();

    ~CurlGlobal();

    CurlGlobal(const CurlGlobal&) = delete;
    CurlGlobal& operator=(const CurlGlobal&) = delete;

private:
    CurlGlobal();
};
