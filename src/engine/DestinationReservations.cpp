#include "DestinationReservations.h"

#include <mutex>
#include <unordered_map>

namespace
{
struct Registry
{
    std::mutex lock;
    // Hashed: thousands of paths under one folder share long prefixes, which an ordered map
    // compares again on every step of every lookup.
    std::unordered_map<juce::String, const void*> owners;
};

// The registry is process-wide by nature: it must see every download of the process.
Registry& registry()
{
    static Registry instance;
    return instance;
}

juce::String keyOf(const juce::File& file)
{
    return file.getFullPathName();
}
}

bool DestinationReservations::reserve(const juce::File& file, const void* owner)
{
    auto& reservations = registry();
    const std::lock_guard<std::mutex> guard(reservations.lock);
    const auto [entry, inserted] = reservations.owners.emplace(keyOf(file), owner);
    return inserted || entry->second == owner;
}

void DestinationReservations::release(const juce::File& file, const void* owner)
{
    auto& reservations = registry();
    const std::lock_guard<std::mutex> guard(reservations.lock);
    const auto entry = reservations.owners.find(keyOf(file));
    if (entry != reservations.owners.end() && entry->second == owner)
        reservations.owners.erase(entry);
}

bool DestinationReservations::isReservedBy(const juce::File& file, const void* owner)
{
    auto& reservations = registry();
    const std::lock_guard<std::mutex> guard(reservations.lock);
    const auto entry = reservations.owners.find(keyOf(file));
    return entry != reservations.owners.end() && entry->second == owner;
}
