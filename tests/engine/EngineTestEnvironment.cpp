// Process-wide clean-up of the engine suite: the probe pool is a singleton that the manager
// deletes at shut-down; here the suite does it once every test has run.
#include "DownloadSpec.h"

#include <gtest/gtest.h>

namespace
{
class EngineTestEnvironment : public ::testing::Environment
{
public:
    void TearDown() override { DownloadSpec::deleteInstance(); }
};

const auto* const environment = ::testing::AddGlobalTestEnvironment(new EngineTestEnvironment);
}
