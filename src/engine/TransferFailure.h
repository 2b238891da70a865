#pragma once

#include <curl/curl.h>

// Works out, from what libcurl reports about a failed transfer, the FailureCause the user is
// told: an untrusted or expired certificate, a proxy that refused the login or cannot be
// reached, an FTP server that refused the login or has no such file.
class TransferFailure
{
public:
    // What libcurl said about one transfer.
    struct Facts
    {
        CURLcode result = CURLE_OK;
        long responseCode = 0;    // the final response's status (HTTP) or reply (FTP); 0: none
        long connectCode = 0;     // the proxy's answer to CONNECT; 0 when no tunnel was asked for
        long certificateCheck = 0; // OpenSSL's verification result; 0 when it passed or never ran
        long proxyError = 0;      // a CURLproxycode, when result is CURLE_PROXY
        bool throughProxy = false; // a proxy was configured for the transfer
    };

    // The facts of the transfer on handle, which ended with result.
    static Facts read(CURL* handle, CURLcode result, bool throughProxy);

    // The FailureCause code the facts show; FailureCause::none when the status tells it all.
    static int causeOf(const Facts& facts);

    // OpenSSL's X509_V_ERR_CERT_HAS_EXPIRED, as CURLINFO_SSL_VERIFYRESULT reports it.
    static constexpr long certificateHasExpired = 10;

    TransferFailure() = delete;
};
