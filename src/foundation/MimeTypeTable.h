#pragma once

#include <string_view>

// The MIME type to file extension pairs that downloads are named with. The data lives in
// MimeTypeTable.cpp, which scripts/generate-mime-table writes.
class MimeTypeTable
{
public:
    struct Entry
    {
        std::string_view mimeType;  // lower case, without parameters
        std::string_view extension; // with its leading dot, apart from one historical value
    };

    // The entries, sorted by mimeType in byte order and without duplicate keys.
    static const Entry* begin() noexcept;
    static const Entry* end() noexcept;
};
