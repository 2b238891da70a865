#include "SourceKeyScanner.h"

#include <fstream>
#include <regex>
#include <sstream>

std::set<std::string> SourceKeyScanner::keysIn(const std::string& sourceText)
{
    // `_get` or a file's own `tr` shorthand for it, optional blanks or line breaks, then one
    // string literal as the only argument.
    static const std::regex lookup(R"re(\b(?:_get|tr)\s*\(\s*"([^"\\\n]*)"\s*\))re");

    std::set<std::string> keys;
    for (std::sregex_iterator it(sourceText.begin(), sourceText.end(), lookup), end; it != end; ++it)
        keys.insert((*it)[1].str());
    return keys;
}

static bool isCppSource(const std::filesystem::path& file)
{
    static const std::set<std::string> extensions { ".cpp", ".h", ".hpp", ".mm" };
    return extensions.count(file.extension().string()) > 0;
}

static std::string readWhole(const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

std::map<std::string, std::filesystem::path> SourceKeyScanner::keysUnder(const std::filesystem::path& root)
{
    std::map<std::string, std::filesystem::path> keys;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root))
    {
        if (!entry.is_regular_file() || !isCppSource(entry.path()))
            continue;
        for (const auto& key : keysIn(readWhole(entry.path())))
            keys.emplace(key, entry.path());
    }
    return keys;
}
