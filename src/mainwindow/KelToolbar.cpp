#include "KelToolbar.h"

#include "BinaryData.h"
#include "Languages.h"
#include "MainToolbarCommand.h"

KelToolbar::KelToolbar()
{
    buttonSize = 18;
    gap = 15;
    xMargin = 10;
    yMargin = 15;

    auto* languages = Languages::getInstance();
    addLeftButton(MainToolbarCommand::addDownload, BinaryData::toolbar_add_svg, BinaryData::toolbar_add_svgSize,
                  languages->_get("Toolbar_AddDownload"));
    addLeftButton(MainToolbarCommand::resumeDownloads, BinaryData::toolbar_resume_svg,
                  BinaryData::toolbar_resume_svgSize, languages->_get("Toolbar_ResumeDownloads"));
    addLeftButton(MainToolbarCommand::pauseDownloads, BinaryData::toolbar_pause_svg, BinaryData::toolbar_pause_svgSize,
                  languages->_get("Toolbar_PauseDownloads"));
    addLeftButton(MainToolbarCommand::scheduleDownloads, BinaryData::toolbar_schedule_svg,
                  BinaryData::toolbar_schedule_svgSize, languages->_get("Toolbar_ScheduleDownloads"));
    addLeftButton(MainToolbarCommand::moveUp, BinaryData::toolbar_move_up_svg, BinaryData::toolbar_move_up_svgSize,
                  languages->_get("Toolbar_MoveUp"));
    addLeftButton(MainToolbarCommand::moveDown, BinaryData::toolbar_move_down_svg,
                  BinaryData::toolbar_move_down_svgSize, languages->_get("Toolbar_MoveDown"));

    addRightButton(MainToolbarCommand::settings, BinaryData::toolbar_settings_svg,
                   BinaryData::toolbar_settings_svgSize, languages->_get("Toolbar_Settings"));
    addRightButton(MainToolbarCommand::showLog, BinaryData::toolbar_log_svg, BinaryData::toolbar_log_svgSize,
                   languages->_get("Toolbar_ShowLog"));
    addRightButton(MainToolbarCommand::gridMode, BinaryData::toolbar_grid_svg, BinaryData::toolbar_grid_svgSize,
                   languages->_get("Toolbar_Grid"));
    addRightButton(MainToolbarCommand::listMode, BinaryData::toolbar_list_svg, BinaryData::toolbar_list_svgSize,
                   languages->_get("Toolbar_List"));
}
