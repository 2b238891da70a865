#include "ShotRegistry.h"

void ShotRegistry::add(Shot shot)
{
    shots().push_back(std::move(shot));
}

const std::vector<Shot>& ShotRegistry::all()
{
    return shots();
}

// A function-local list, so registrations from other files' static objects never run before it exists.
std::vector<Shot>& ShotRegistry::shots()
{
    static std::vector<Shot> registered;
    return registered;
}
