#pragma once

#include "AppLifecycle.h"

// The program's own service steps of start-up and shut-down (languages, database, key, manager,
// extension service, and their deletion). The application object adds its window, alerts and
// quit; the screenshot runner brings the same services up without them.
class ProgramServices
{
public:
    static AppLifecycle::Steps serviceSteps();

    ProgramServices() = delete;
};
