#include "FailureCause.h"

const char* FailureCause::getTranslationKey(int cause)
{
    switch (cause)
    {
        case certificateUntrusted: return "DownloadError_CertificateUntrusted";
        case certificateExpired:   return "DownloadError_CertificateExpired";
        case proxyLoginRefused:    return "DownloadError_ProxyLoginRefused";
        case proxyUnreachable:     return "DownloadError_ProxyUnreachable";
        case ftpLoginRefused:      return "DownloadError_FtpLoginRefused";
        case ftpFileNotFound:      return "DownloadError_FtpFileNotFound";
        default:                   return nullptr;
    }
}
