#pragma once

#include "AppWiring.h"

// The content the kel executable (and the screenshot runner) puts into the main window.
AppWiring makeProgramWiring();
