#pragma once

// Why a download failed where no HTTP status tells it: the certificate, the proxy or the FTP
// server refused before any file came. Kept in the record beside the error code and stored with
// it; the failure's sentence then names the cause instead of "HTTP Error (0)".
class FailureCause
{
public:
    enum Code
    {
        none = 0,
        certificateUntrusted = 1,
        certificateExpired = 2,
        proxyLoginRefused = 3,
        proxyUnreachable = 4,
        ftpLoginRefused = 5,
        ftpFileNotFound = 6
    };

    // The translation key of the cause's sentence; null for none and for codes this version
    // does not know (a row written by a newer one), which keep the HTTP sentence.
    static const char* getTranslationKey(int cause);

    FailureCause() = delete;
};
