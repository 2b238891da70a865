#include <gtest/gtest.h>

#include "DownloadInfo.h"
#include "FailureCause.h"
#include "Languages.h"

namespace
{
const char* const englishErrors = R"json({"Culture":"en-US","Name":"English","LocalName":"English",
"Guid":"e57e068a-9868-4713-b6d1-88f7cd71ff8c","Keys":{
"DownloadError_InsufficientDiskSpace":"Insufficient disk space ({0} needed)",
"DownloadError_CantWriteToDestination":"Can't write to destination",
"DownloadError_HttpError":"HTTP Error ({0})",
"DownloadError_CertificateUntrusted":"The server's certificate is not trusted",
"DownloadError_CertificateExpired":"The server's certificate has expired",
"DownloadError_ProxyLoginRefused":"The proxy refused the login",
"DownloadError_ProxyUnreachable":"Cannot reach the proxy",
"DownloadError_FtpLoginRefused":"The FTP server refused the login",
"DownloadError_FtpFileNotFound":"File not found on the FTP server"}})json";

class DownloadErrorText : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Languages::deleteInstance();
        Languages::getInstance()->addLanguage(englishErrors, (int) strlen(englishErrors), true);
    }
    void TearDown() override { Languages::deleteInstance(); }

    static juce::String textFor(int error, juce::int64 length, int httpCode, int cause = FailureCause::none)
    {
        DownloadInfo info;
        info.error = error;
        info.length = length;
        info.httpErrorCode = httpCode;
        info.failureCause = cause;
        return info.getErrorText();
    }
};
} // namespace

TEST_F(DownloadErrorText, EveryErrorCodeGivesItsSentence)
{
    struct Case { int error; juce::int64 length; int httpCode; const char* expected; };
    const Case cases[] = {
        { DownloadInfo::insufficientDiskSpace, 1023, 0, "Insufficient disk space (1023 B needed)" },
        { DownloadInfo::insufficientDiskSpace, 1048576, 0, "Insufficient disk space (1 MB needed)" },
        { DownloadInfo::insufficientDiskSpace, 1610612736, 0, "Insufficient disk space (1.50 GB needed)" },
        { DownloadInfo::cantWriteToDestination, 5000, 404, "Can't write to destination" },
        { DownloadInfo::httpError, -1, 503, "HTTP Error (503)" },
        { DownloadInfo::noError, -1, 0, "HTTP Error (0)" },
        { 7, 10, 404, "HTTP Error (404)" },
        { DownloadInfo::httpError, 0, -1, "HTTP Error (-1)" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(textFor(c.error, c.length, c.httpCode), juce::String(c.expected)) << c.error;
}

TEST_F(DownloadErrorText, ACauseNamesTheFailureInPlaceOfTheStatus)
{
    struct Case { int error; int httpCode; int cause; const char* expected; };
    const Case cases[] = {
        { DownloadInfo::httpError, 0, FailureCause::certificateUntrusted, "The server's certificate is not trusted" },
        { DownloadInfo::httpError, 0, FailureCause::certificateExpired, "The server's certificate has expired" },
        { DownloadInfo::httpError, 401, FailureCause::proxyLoginRefused, "The proxy refused the login" },
        { DownloadInfo::httpError, 0, FailureCause::proxyUnreachable, "Cannot reach the proxy" },
        { DownloadInfo::httpError, 530, FailureCause::ftpLoginRefused, "The FTP server refused the login" },
        { DownloadInfo::httpError, 550, FailureCause::ftpFileNotFound, "File not found on the FTP server" },
        // A cause this version does not know, from a newer one's row: the status as before.
        { DownloadInfo::httpError, 0, 99, "HTTP Error (0)" },
        // Errors of the disk keep their own sentence whatever cause a record carries.
        { DownloadInfo::cantWriteToDestination, 0, FailureCause::proxyUnreachable, "Can't write to destination" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(textFor(c.error, 100, c.httpCode, c.cause), juce::String(c.expected)) << c.cause;
}

TEST_F(DownloadErrorText, MissingKeyGivesTheKeyAndTwoPlaceholdersAreBothFilled)
{
    Languages::deleteInstance();
    const char* pack = R"json({"Culture":"","Name":"T","LocalName":"","Guid":"e57e068a-9868-4713-b6d1-88f7cd71ff8c",
"Keys":{"DownloadError_HttpError":"{0}: status {0}"}})json";
    Languages::getInstance()->addLanguage(pack, (int) strlen(pack), true);

    EXPECT_EQ(textFor(DownloadInfo::httpError, 0, 500), "500: status 500");
    EXPECT_EQ(textFor(DownloadInfo::insufficientDiskSpace, 10, 0), "DownloadError_InsufficientDiskSpace");
}
