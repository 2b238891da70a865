#include "TransferFailure.h"

#include "FailureCause.h"

namespace
{
bool isLoginRefusal(long status)
{
    return status == 401 || status == 407;
}

int proxyCause(const TransferFailure::Facts& facts)
{
    // A refused CONNECT is the proxy's answer, never the site's: some proxies answer a wrong
    // password with 401 instead of 407.
    if (facts.connectCode >= 300)
        return isLoginRefusal(facts.connectCode) ? FailureCause::proxyLoginRefused : FailureCause::none;
    if (facts.responseCode == 407 && facts.throughProxy)
        return FailureCause::proxyLoginRefused;
    if (facts.result == CURLE_PROXY
        && (facts.proxyError == CURLPX_USER_REJECTED || facts.proxyError == CURLPX_NO_AUTH))
        return FailureCause::proxyLoginRefused;
    if (facts.result == CURLE_COULDNT_RESOLVE_PROXY)
        return FailureCause::proxyUnreachable;
    // With a proxy set, libcurl connects to nothing but the proxy.
    if (facts.result == CURLE_COULDNT_CONNECT && facts.throughProxy)
        return FailureCause::proxyUnreachable;
    return FailureCause::none;
}
} // namespace

TransferFailure::Facts TransferFailure::read(CURL* handle, CURLcode result, bool throughProxy)
{
    Facts facts;
    facts.result = result;
    facts.throughProxy = throughProxy;
    curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &facts.responseCode);
    curl_easy_getinfo(handle, CURLINFO_HTTP_CONNECTCODE, &facts.connectCode);
    curl_easy_getinfo(handle, CURLINFO_SSL_VERIFYRESULT, &facts.certificateCheck);
    curl_easy_getinfo(handle, CURLINFO_PROXY_ERROR, &facts.proxyError);
    return facts;
}

int TransferFailure::causeOf(const Facts& facts)
{
    if (const auto cause = proxyCause(facts); cause != FailureCause::none)
        return cause;

    switch (facts.result)
    {
        case CURLE_PEER_FAILED_VERIFICATION:
            return facts.certificateCheck == certificateHasExpired ? FailureCause::certificateExpired
                                                                   : FailureCause::certificateUntrusted;
        case CURLE_LOGIN_DENIED:
            return FailureCause::ftpLoginRefused;
        case CURLE_REMOTE_FILE_NOT_FOUND:
            return FailureCause::ftpFileNotFound;
        default:
            return FailureCause::none;
    }
}
