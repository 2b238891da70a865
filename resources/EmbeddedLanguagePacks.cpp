#include "EmbeddedLanguagePacks.h"

#include "BinaryData.h"
#include "Languages.h"

std::vector<EmbeddedPack> EmbeddedLanguagePacks::inRegistrationOrder()
{
    // The order matches lang/sources/packs.txt; the resources tests hold both to it.
    return {
        { BinaryData::english_json, BinaryData::english_jsonSize },
        { BinaryData::arabic_json, BinaryData::arabic_jsonSize },
        { BinaryData::chinese_simplified_json, BinaryData::chinese_simplified_jsonSize },
        { BinaryData::dutch_json, BinaryData::dutch_jsonSize },
        { BinaryData::persian_json, BinaryData::persian_jsonSize },
        { BinaryData::french_json, BinaryData::french_jsonSize },
        { BinaryData::german_json, BinaryData::german_jsonSize },
        { BinaryData::hindi_json, BinaryData::hindi_jsonSize },
        { BinaryData::hungarian_json, BinaryData::hungarian_jsonSize },
        { BinaryData::indonesian_json, BinaryData::indonesian_jsonSize },
        { BinaryData::italian_json, BinaryData::italian_jsonSize },
        { BinaryData::japanese_json, BinaryData::japanese_jsonSize },
        { BinaryData::kurdish_json, BinaryData::kurdish_jsonSize },
        { BinaryData::polish_json, BinaryData::polish_jsonSize },
        { BinaryData::portuguese_brazil_json, BinaryData::portuguese_brazil_jsonSize },
        { BinaryData::romanian_json, BinaryData::romanian_jsonSize },
        { BinaryData::russian_json, BinaryData::russian_jsonSize },
        { BinaryData::spanish_json, BinaryData::spanish_jsonSize },
        { BinaryData::turkish_json, BinaryData::turkish_jsonSize },
        { BinaryData::vietnamese_json, BinaryData::vietnamese_jsonSize },
    };
}

void EmbeddedLanguagePacks::registerAll()
{
    auto* languages = Languages::getInstance();
    bool isEnglish = true;
    for (const auto& pack : inRegistrationOrder())
    {
        languages->addLanguage(pack.data, pack.size, isEnglish);
        isEnglish = false;
    }
}
