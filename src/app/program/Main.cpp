#include "KelApplication.h"
#include "ProgramWiring.h"

class KelProgram : public KelApplication
{
public:
    KelProgram() : KelApplication(makeProgramWiring()) {}
};

START_JUCE_APPLICATION(KelProgram)
