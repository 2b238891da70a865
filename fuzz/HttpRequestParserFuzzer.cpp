// libFuzzer target for the request parsing of the local HTTP server: the bytes go
// through HttpRequestParser in pieces, exactly as a connection feeds what it reads,
// with every finished request taken and the unused rest carried over.
//
// Input layout: byte 0 picks the piece size, byte 1 picks the limits, the rest is
// what a client would send.
#include "HttpRequestParser.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace
{
void require(bool condition)
{
    if (! condition)
        __builtin_trap();
}

HttpRequestParser::Limits pickLimits(std::uint8_t selector)
{
    HttpRequestParser::Limits limits;
    if (selector & 1u) // small limits, so inputs of a few hundred bytes reach both caps
    {
        limits.maxHeadBytes = 16 + (selector >> 1) * 4;
        limits.maxBodyBytes = (selector >> 1) % 64;
    }
    return limits;
}

std::size_t storedHeadSize(const HttpRequest& request)
{
    std::size_t size = request.target.size();
    for (const auto& header : request.headers)
        size += header.first.size() + header.second.size();
    return size;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 2)
        return 0;

    const std::size_t pieceSize = data[0] == 0 ? SIZE_MAX : data[0];
    const auto limits = pickLimits(data[1]);
    const std::string input(reinterpret_cast<const char*>(data + 2), size - 2);

    HttpRequestParser parser(limits);
    std::string unparsed;
    std::size_t offset = 0;

    for (;;)
    {
        if (unparsed.empty() && offset < input.size())
        {
            const std::size_t take = std::min(pieceSize, input.size() - offset);
            unparsed = input.substr(offset, take);
            offset += take;
        }

        const std::size_t used = parser.feed(unparsed.data(), unparsed.size());
        require(used <= unparsed.size());
        unparsed.erase(0, used);

        const auto status = parser.getStatus();
        if (status == HttpRequestParser::Status::requestReady)
        {
            const HttpRequest request = parser.takeRequest();
            require(request.method == "POST");
            require(request.body.size() <= limits.maxBodyBytes);
            require(storedHeadSize(request) <= limits.maxHeadBytes);
            require(request.countHeaders("Host") == 0 || request.findHeader("host") != nullptr);
            continue;
        }

        if (status == HttpRequestParser::Status::failed)
        {
            require(parser.getFailure() != HttpRequestParser::Failure::none);
            require(! parser.describeFailure().empty());
            break;
        }

        if (status == HttpRequestParser::Status::closed)
            break;

        require(unparsed.empty()); // needing more data means everything offered was taken
        if (offset == input.size())
            break;
    }

    return 0;
}
