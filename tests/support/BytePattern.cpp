#include "BytePattern.h"

#include <fstream>
#include <vector>

namespace
{
// splitmix64: a cheap, well-mixed function of the word index.
uint64_t mixed(uint64_t word)
{
    uint64_t z = word + 0x9e3779b97f4a7c15ULL;
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
    return z ^ (z >> 31);
}
}

uint8_t BytePattern::byteAt(int64_t offset)
{
    const auto position = static_cast<uint64_t>(offset);
    return static_cast<uint8_t>(mixed(position >> 3) >> ((position & 7) * 8));
}

std::string BytePattern::bytes(int64_t offset, int64_t count)
{
    std::string result(static_cast<size_t>(count), '\0');
    fill(result.data(), offset, result.size());
    return result;
}

void BytePattern::fill(char* destination, int64_t offset, size_t count)
{
    for (size_t i = 0; i < count; ++i)
        destination[i] = static_cast<char>(byteAt(offset + static_cast<int64_t>(i)));
}

::testing::AssertionResult BytePattern::matches(std::string_view data, int64_t offset)
{
    for (size_t i = 0; i < data.size(); ++i)
    {
        const auto expected = byteAt(offset + static_cast<int64_t>(i));
        if (static_cast<uint8_t>(data[i]) != expected)
            return ::testing::AssertionFailure()
                << "byte at offset " << offset + static_cast<int64_t>(i) << " is "
                << int(static_cast<uint8_t>(data[i])) << ", the pattern has " << int(expected);
    }
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult BytePattern::fileMatches(const std::string& path, int64_t expectedSize)
{
    std::ifstream file(path, std::ios::binary);
    if (!file)
        return ::testing::AssertionFailure() << "cannot open " << path;

    std::vector<char> buffer(1 << 16);
    int64_t offset = 0;
    while (file)
    {
        file.read(buffer.data(), static_cast<std::streamsize>(buffer.size()));
        const auto got = static_cast<size_t>(file.gcount());
        if (got == 0)
            break;
        auto result = matches(std::string_view(buffer.data(), got), offset);
        if (!result)
            return result << " in " << path;
        offset += static_cast<int64_t>(got);
    }

    if (offset != expectedSize)
        return ::testing::AssertionFailure()
            << path << " holds " << offset << " bytes, expected " << expectedSize;
    return ::testing::AssertionSuccess();
}
