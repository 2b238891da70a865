#pragma once

// The program's release number, compared with the update feed's "version".
namespace kel
{
constexpr int currentVersion = 46;
}
