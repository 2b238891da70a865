#include "FooterToolbar.h"

#include "BinaryData.h"
#include "FooterToolbarCommand.h"
#include "Languages.h"

FooterToolbar::FooterToolbar()
{
    buttonSize = 14;
    gap = 10;
    xMargin = 10;
    yMargin = 7;

    auto* languages = Languages::getInstance();
    addLeftButton(FooterToolbarCommand::resumeQueue, BinaryData::toolbar_resume_svg, BinaryData::toolbar_resume_svgSize,
                  languages->_get("Toolbar_ResumeQueue"));
    addLeftButton(FooterToolbarCommand::pauseQueue, BinaryData::toolbar_pause_svg, BinaryData::toolbar_pause_svgSize,
                  languages->_get("Toolbar_PauseQueue"));
    addLeftButton(FooterToolbarCommand::queueSettings, BinaryData::toolbar_settings_svg,
                  BinaryData::toolbar_settings_svgSize, languages->_get("Toolbar_QueueSettings"));
}
