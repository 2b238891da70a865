#pragma once

// Whether the program shows up as a regular application (Dock icon, application menu) or only as
// its menu-bar icon. The main window switches it as it is shown and hidden.
class ProcessType
{
public:
    virtual ~ProcessType() = default;

    virtual void showAsRegularApplication(bool regular) = 0;

    // The desktop's own; on Linux there is no Dock, so switching does nothing.
    static ProcessType& system();
};
