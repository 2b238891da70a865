#pragma once

#include <filesystem>
#include <map>
#include <set>
#include <string>

// Finds the translation keys that source code looks up with a literal, as in
// Languages::getInstance()->_get ("Status_Paused").
class SourceKeyScanner
{
public:
    static std::set<std::string> keysIn(const std::string& sourceText);

    // Every literal key used under `root` (C++ sources and headers), with a file that uses it.
    static std::map<std::string, std::filesystem::path> keysUnder(const std::filesystem::path& root);

    SourceKeyScanner() = delete;
};
