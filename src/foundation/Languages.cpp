#include "Languages.h"

#include <stdexcept>

Languages* Languages::getInstance()
{
    // Created once, thread-safely, and deliberately never destroyed (see the class comment).
    static Languages* const instance = new Languages();
    return instance;
}

void Languages::deleteInstance()
{
    getInstance()->removeAllPacks();
}

void Languages::removeAllPacks()
{
    const juce::ScopedLock scopedLock(lock);
    currentPack = nullptr;
    fallbackPack = nullptr;
    while (! packs.empty())
        packs.pop_back();
    packs.shrink_to_fit();
}

void Languages::addLanguage(const char* text, int size, bool setAsCurrent)
{
    if (size < 0)
        throw std::invalid_argument("Language pack size is negative");

    // Parsed before the lock is taken: a failure leaves the registered packs untouched.
    auto pack = LanguagePack::parse(text, static_cast<std::size_t>(size));

    const juce::ScopedLock scopedLock(lock);
    packs.push_back(std::move(pack));
    if (setAsCurrent)
    {
        currentPack = packs.back().get();
        fallbackPack = currentPack;
    }
}

const LanguagePack* Languages::packForLookup() const
{
    return currentPack != nullptr ? currentPack : fallbackPack;
}

juce::String Languages::_get(const juce::String& key)
{
    const juce::ScopedLock scopedLock(lock);
    const auto* pack = packForLookup();
    return pack != nullptr ? pack->getText(key) : key;
}

std::vector<Languages::PackIdentity> Languages::getPackIdentities()
{
    const juce::ScopedLock scopedLock(lock);
    std::vector<PackIdentity> identities;
    identities.reserve(packs.size());
    for (const auto& pack : packs)
        identities.push_back({ pack->getCulture(), pack->getName(), pack->getLocalName(), pack->getGuid() });
    return identities;
}

int Languages::getCurrentPackIndex()
{
    const juce::ScopedLock scopedLock(lock);
    for (std::size_t i = 0; i < packs.size(); ++i)
        if (packs[i].get() == currentPack)
            return static_cast<int>(i);
    return -1;
}
