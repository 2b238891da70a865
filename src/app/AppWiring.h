#pragma once

#include "KELWindow.h"

#include <functional>

// What the program's entry point plugs into the application shell: the main window's content
// and the clean-up of the singletons that content keeps. The shell itself knows no view.
//
// The content is built after the manager and the extension service are up, so it may register
// with both in its constructor; it deregisters in its destructor through
// getInstanceWithoutCreating(), because the extension service is deleted before the window.
struct AppWiring
{
    KELWindow::ContentFactory createContent;
    std::function<void()> deleteViewSingletons;
};
