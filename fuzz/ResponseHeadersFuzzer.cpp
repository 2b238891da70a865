// libFuzzer target for what kel reads from a server's response head: the bytes are fed to the
// header collector line by line as libcurl delivers them, and every value the probe turns into
// text (range validator, content type, file name, range advert) is read, under the sanitizers.
//
// Input layout: lines separated by "\n", as a server sends its head.
#include "DownloadSpecJob.h"
#include "FuzzTextChecks.h"
#include "ResponseHeaders.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    ResponseHeaders headers;
    std::string_view rest(reinterpret_cast<const char*>(data), size);
    while (! rest.empty())
    {
        const auto end = rest.find('\n');
        const auto length = end == std::string_view::npos ? rest.size() : end + 1;
        // The callback gets a buffer of exactly the line's size, as libcurl hands it over.
        std::string line(rest.substr(0, length));
        ResponseHeaders::headerCallback(line.data(), 1, line.size(), &headers);
        rest.remove_prefix(length);
    }

    requireWellFormed(headers.getRangeValidator());
    if (const auto type = headers.find("Content-Type"))
        requireWellFormed(Utf8Text::fromBytes(*type).toLowerCase());
    if (const auto disposition = headers.find("Content-Disposition"))
        requireWellFormed(DownloadSpecJob::getFilenameFromContentDisposition(Utf8Text::fromBytes(*disposition)));
    (void) DownloadSpecJob::isResumable(headers);
    (void) headers.getFtpRefusalCode();
    return 0;
}
