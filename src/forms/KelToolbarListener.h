#pragma once

// Told about every click on a toolbar button, with the button's command id.
class KelToolbarListener
{
public:
    virtual ~KelToolbarListener() = default;
    virtual void toolbarItemClicked(int commandId) = 0;
};
