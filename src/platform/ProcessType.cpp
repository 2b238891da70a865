#include "ProcessType.h"

namespace
{
// Linux desktops list every mapped top-level window in their task bar by themselves.
class DocklessProcessType : public ProcessType
{
public:
    void showAsRegularApplication(bool) override {}
};
}

ProcessType& ProcessType::system()
{
    static DocklessProcessType processType;
    return processType;
}
