#pragma once

#include <string>
#include <vector>

// The translation keys the program knows: the ones its code looks up (every pack must translate
// them) and the further ones only the English pack carries.
class Vocabulary
{
public:
    static const std::vector<std::string>& lookedUpKeys();
    static const std::vector<std::string>& furtherEnglishKeys();

    // Looked up by the main window although older key lists filed them among the unused ones.
    static std::vector<std::string> mainWindowKeys() { return { "Menu_MoveUp", "Toolbar_List" }; }

    // Keys that older translations carry and English never had; nothing looks them up.
    static std::vector<std::string> legacyTranslationKeys() { return { "EditQueue_Schedule", "Settings_StartWithWin" }; }

    Vocabulary() = delete;
};
