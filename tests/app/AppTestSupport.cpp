#include "AppTestSupport.h"

#include <X11/Xlib.h>

void ignoreXErrorsInTests()
{
    XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
}
