#include <gtest/gtest.h>

#include "FileIcons.h"
#include "Languages.h"

namespace
{
// The program deletes these at shut-down; the suite does the same once every test has run.
class SingletonCleanup : public ::testing::Environment
{
public:
    void TearDown() override
    {
        FileIcons::deleteInstance();
        Languages::deleteInstance();
    }
};

const auto* const cleanup = ::testing::AddGlobalTestEnvironment(new SingletonCleanup());
}
