#include "AppLifecycle.h"
#include "KelApplication.h"
#include "ProgramWiring.h"
#include "StandardStreams.h"
#include "Utf8Text.h"
#include "X11DisplayCheck.h"

#include <iostream>

class KelProgram : public KelApplication
{
public:
    KelProgram() : KelApplication(makeProgramWiring()) {}
};

JUCE_CREATE_APPLICATION_DEFINE(KelProgram)

// The framework's own entry, after a look for the display: without one nothing is started and
// nothing is written, not even the single-instance lock. The installer's launch needs no display.
int main(int argc, char* argv[])
{
    // Before anything is opened: a closed standard stream's number would go to the database or
    // the listener, and on to every program kel starts.
    if (! StandardStreams::ensureOpen())
    {
        std::cerr << "kel: cannot open /dev/null for a closed standard stream" << std::endl;
        return 1;
    }
    if (argc < 2 || ! AppLifecycle::isInstallerLaunch(Utf8Text::fromCString(argv[1])))
    {
        const auto problem = X11DisplayCheck::findProblem();
        if (problem.isNotEmpty())
        {
            std::cerr << "kel needs an X11 display: " << problem << std::endl;
            return 1;
        }
    }
    juce::JUCEApplicationBase::createInstance = &juce_CreateApplication;
    return juce::JUCEApplicationBase::main(argc, const_cast<const char**>(argv));
}
