#pragma once

#include <vector>

// One translation pack as embedded in the program: its JSON text and the exact number of bytes.
// The text is not guaranteed to end in a zero byte, so readers must use `size`.
struct EmbeddedPack
{
    const char* data;
    int size;
};

// The translation packs compiled into the program.
class EmbeddedLanguagePacks
{
public:
    // English first (start-up registers it as the current and fallback language), then the
    // nineteen others in the order in which they have always been registered.
    static std::vector<EmbeddedPack> inRegistrationOrder();

    // Registers every embedded pack with Languages, English first as the current and fallback
    // language. Called once at start-up, after "Setting up languages" is logged.
    static void registerAll();

    EmbeddedLanguagePacks() = delete;
};
